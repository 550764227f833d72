// The connection pool, transactions and prepared statements: what feature code calls.
//
//   auto opened = sql::Pool::open(config);              // fails only on rejected settings
//   std::shared_ptr<sql::Pool> pool = opened.value();
//   if (auto ping = pool->ping(); !ping.ok()) ...       // opens one real connection
//
//   auto rows = pool->query(kBranchesOfProvince, {pr_code});
//   auto changed = pool->exec(kToggleReview, {status, std::int64_t{id}});
//
//   auto tx = pool->begin();                            // holds one connection until it ends
//   if (!tx.ok()) ...
//   auto prepared = tx.value().prepare(kFamilyStatusUpsert);   // closed before tx ends
//   for (...) { auto done = prepared.value().exec(family); if (!done.ok()) return ...; }  // nothing stays
//   auto committed = tx.value().commit();               // without it, the destructor rolls back
//
// Connections are opened on demand and reused, up to the pool's size (Config::pool_max,
// or resize()); a caller that finds every one lent waits for one to come back, at most the
// time limit. Idle ones are closed after limits::kIdleRetention. Every statement, and the
// opening of a connection for it, is bounded by Config::query_timeout; what passes it
// fails with an error whose timed_out() is true. A connection whose link broke (the server
// ended it, restarted or went away; a SQLite file that is gone) is dropped together with
// every idle one, so after an outage the next requests connect again. A query that only
// reads (a SELECT) and lost its link before any row came runs once more on a new
// connection; one that lost it after some rows fails rather than answer with part of them.
// A write runs again on a new connection only when nothing of it reached the database: a
// transaction whose start failed on a dead connection, an exec that failed before it was
// sent. While the server does not answer at all, one caller at a time tries to connect
// and the others fail at once (limits::kReconnectPause). Every method is safe to call
// from any thread; a Transaction and its Prepared statements belong to one thread.
#pragma once

#include "sql/config.hpp"
#include "sql/connection.hpp"
#include "sql/error.hpp"
#include "sql/rows.hpp"
#include "sql/record.hpp"
#include "sql/statement.hpp"
#include "sql/value.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace sql {

class Pool;
class Transaction;

namespace detail {
struct TransactionState;
}

// A statement prepared inside a transaction. Destroying it closes it; so does the end of
// its transaction, whichever comes first.
class Prepared {
public:
    Prepared(Prepared&& other) noexcept;
    Prepared& operator=(Prepared&& other) noexcept;
    ~Prepared();

    Result<std::int64_t> exec(const Params& params = {});
    Result<Rows> query(const Params& params = {});
    // The values from the record's fields by the statement's marker names (sql/record.hpp).
    template <reflect::Record T>
    Result<std::int64_t> exec(const T& values) { return exec(bind(*statement_, values)); }

private:
    friend class Transaction;
    Prepared(std::shared_ptr<detail::TransactionState> state, detail::PreparedHandle* handle,
             const Statement& statement)
        : state_(std::move(state)), handle_(handle), statement_(&statement) {}
    void close();

    // The transaction owns the handle (it closes it before it ends); null once moved from.
    std::shared_ptr<detail::TransactionState> state_;
    detail::PreparedHandle* handle_;
    const Statement* statement_;  // statements are constants that outlive every transaction
};

// One transaction on one pooled connection. Rolled back on destruction unless committed.
// However it ends (commit, rollback, destruction), the statements prepared in it are closed
// first, so a batch of writes that fails half way releases its statement before its
// changes are undone, and nothing of it stays.
class Transaction {
public:
    Transaction(Transaction&&) noexcept = default;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    Result<Rows> query(const Statement& statement, const Params& params = {});
    Result<std::int64_t> exec(const Statement& statement, const Params& params = {});
    // The values from the record's fields by the statement's marker names (sql/record.hpp).
    template <reflect::Record T>
    Result<Rows> query(const Statement& statement, const T& values) { return query(statement, bind(statement, values)); }
    template <reflect::Record T>
    Result<std::int64_t> exec(const Statement& statement, const T& values) { return exec(statement, bind(statement, values)); }
    Result<Prepared> prepare(const Statement& statement);

    Result<void> commit();
    // Ends the transaction without keeping its changes; harmless after commit.
    Result<void> rollback();

private:
    friend class Pool;
    explicit Transaction(std::shared_ptr<detail::TransactionState> state) : state_(std::move(state)) {}
    Result<detail::Connection*> connection();

    std::shared_ptr<detail::TransactionState> state_;
};

class Pool : public std::enable_shared_from_this<Pool> {
public:
    struct Stats {
        std::size_t idle = 0;       // connections waiting for reuse
        std::size_t in_use = 0;     // connections lent out now
        std::uint64_t opened = 0;   // connections opened since the pool was made
        std::uint64_t closed = 0;   // connections closed since: idle too long, broken, beyond the size
        std::size_t size = 0;       // the most connections it holds at once
    };

    // Checks the settings and makes the pool; connects nothing yet.
    static Result<std::shared_ptr<Pool>> open(const Config& config);
    // Another pool on the same database with connections of its own, none yet, whose
    // statements and logins take at most `time_limit`: for a caller that must not wait
    // behind this pool's connections (the readiness probe).
    Result<std::shared_ptr<Pool>> sibling(std::chrono::seconds time_limit) const;

    // Opens one connection (within the login timeout) and keeps it for reuse.
    Result<void> ping();
    Dialect dialect() const { return dialect_; }
    // The settings without the password, for log lines.
    const std::string& description() const { return description_; }
    std::chrono::seconds query_timeout() const { return config_.query_timeout; }

    // The most connections held at once from now on (at least one); connections beyond
    // it are closed as they come back.
    void resize(std::size_t most);

    Result<Rows> query(const Statement& statement, const Params& params = {});
    Result<std::int64_t> exec(const Statement& statement, const Params& params = {});
    // The values from the record's fields by the statement's marker names (sql/record.hpp).
    template <reflect::Record T>
    Result<Rows> query(const Statement& statement, const T& values) { return query(statement, bind(statement, values)); }
    template <reflect::Record T>
    Result<std::int64_t> exec(const Statement& statement, const T& values) { return exec(statement, bind(statement, values)); }
    // For a text assembled at run time from fixed fragments: the text for each dialect.
    Result<Rows> query(std::string_view sqlserver, std::string_view sqlite, const Params& params = {});
    Result<std::int64_t> exec(std::string_view sqlserver, std::string_view sqlite, const Params& params = {});

    Result<Transaction> begin();

    Stats stats() const;

    // A connection on loan; it goes back to the pool (or is dropped when unusable) when
    // the lease ends. Public for the transaction state; feature code never needs it.
    class Lease {
    public:
        Lease(std::shared_ptr<Pool> pool, std::unique_ptr<detail::Connection> connection)
            : pool_(std::move(pool)), connection_(std::move(connection)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        detail::Connection& operator*() const { return *connection_; }
        detail::Connection* operator->() const { return connection_.get(); }

    private:
        std::shared_ptr<Pool> pool_;
        std::unique_ptr<detail::Connection> connection_;
    };

    Pool(Config config, detail::Connector connector);

private:
    struct Idle {
        std::unique_ptr<detail::Connection> connection;
        std::chrono::steady_clock::time_point since;
    };
    using Clock = std::chrono::steady_clock;

    Result<Lease> lease();
    // Opens a connection for a lease; the caller has counted it in opening_.
    Result<Lease> connect();
    void give_back(std::unique_ptr<detail::Connection> connection);
    Result<Rows> run_query(std::string_view text, const ParamTypes& types, const Params& params);
    Result<std::int64_t> run_exec(std::string_view text, const ParamTypes& types, const Params& params);
    // After a failure on a lent connection: when its link broke, every idle connection
    // goes too, and when it broke because the server did not answer within the time
    // limit, the pool is in an outage (see lease()).
    void after_failure(const Error& error, Clock::time_point started);
    void outage_over();
    // Closes every idle connection.
    void forget_idle();
    // Counts connections closed; called with the mutex held.
    void count_closed(std::size_t n) { closed_ += n; }

    Config config_;
    Dialect dialect_;
    std::string description_;
    detail::Connector connector_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;  // a connection came back, or room for a new one
    std::vector<Idle> idle_;
    std::size_t size_;
    std::size_t lent_ = 0;
    std::size_t opening_ = 0;
    std::uint64_t opened_ = 0;
    std::uint64_t closed_ = 0;
    // The server did not answer: the error callers get meanwhile, whether a caller is
    // trying to connect, and when the last try ended.
    std::optional<Error> outage_;
    bool reconnecting_ = false;
    Clock::time_point last_reconnect_{};
    std::atomic<bool> in_outage_{false};
};

}  // namespace sql
