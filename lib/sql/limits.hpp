// Every limit of the database layer in one place.
#pragma once

#include <chrono>
#include <cstddef>

namespace sql::limits {

// Idle connections kept for reuse; more than this are closed when they come back.
inline constexpr std::size_t kMaxIdleConnections = 16;
// An idle connection unused for this long is closed instead of reused.
inline constexpr std::chrono::seconds kIdleRetention{300};
// An idle connection unused for longer than this is asked whether its server is still
// there (one round trip) before it is lent: a server restart, a failover or an idle kill
// would otherwise fail the request that gets it, and a write is never repeated.
inline constexpr std::chrono::seconds kIdleCheckAfter{1};
// How long a SQLite statement waits for another connection's write lock before it fails.
inline constexpr std::chrono::milliseconds kSqliteBusyTimeout{10'000};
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
