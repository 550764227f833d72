// Every limit of the database layer in one place.
#pragma once

#include <chrono>
#include <cstddef>

namespace sql::limits {

// The most connections a pool holds (lent and idle) when nobody sets its size; the server
// sizes its pool by the threads that may hold one (Pool::resize).
inline constexpr std::size_t kDefaultPoolSize = 64;
// The most a pool may be given (DB_POOL_MAX).
inline constexpr std::size_t kMaxPoolSize = 1000;
// An idle connection unused for this long is closed instead of reused.
inline constexpr std::chrono::seconds kIdleRetention{300};
// An idle connection unused for longer than this is asked whether its server is still
// there (one round trip) before it is lent: a server restart, a failover or an idle kill
// would otherwise fail the request that gets it, and a write is never repeated.
inline constexpr std::chrono::seconds kIdleCheckAfter{1};
// How long a SQLite statement waits for another connection's write lock before it fails;
// never longer than the pool's query timeout.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{10'000};
// SQLite virtual machine steps between two looks at a statement's deadline: a millisecond
// or so of work, so the look costs nothing measurable (every 1,000 steps it cost the
// catalogue query about 5% of its time).
inline constexpr int kSqliteDeadlineSteps = 100'000;
// While the server does not answer (a connection given up on after the time limit, or a
// connection whose opening ran out of that time), one caller at a time, and at most one in
// this long, tries to connect again; the others fail at once with its error instead of
// each waiting the whole time limit.
inline constexpr std::chrono::milliseconds kReconnectPause{1000};
// What one SQLite sort may hold in memory before it spills sorted runs to temporary storage
// and merges them (also in memory): a catalogue query of 30,000 models sorts about 10 MiB.
inline constexpr long long kSqliteSortKibibytes = 64 * 1024;
// Prepared SQLite statements kept per connection, keyed by their text.
inline constexpr std::size_t kSqliteStatementCache = 64;
// UTF-16 code units read per SQLGetData call; longer texts are read in several calls.
inline constexpr std::size_t kOdbcReadChunkUnits = 4096;
// Texts up to this many UTF-16 units are sent as NVARCHAR(4000), longer ones as NVARCHAR(MAX).
inline constexpr std::size_t kOdbcShortTextUnits = 4000;

}  // namespace sql::limits
