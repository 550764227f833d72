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
//   auto prepared = tx.value().prepare(kFamilyStatusUpsert);   // declared after tx: closed first
//   for (...) { auto done = prepared.value().exec({brand, fml, serie, status}); ... }
//   auto committed = tx.value().commit();               // without it, the destructor rolls back
//
// Connections are opened on demand and reused; a lease never waits for a busy connection
// (a new one is opened instead); idle ones are closed after limits::kIdleRetention. A
// connection whose link broke (the server ended it, restarted or went away; a SQLite file
// that is gone) is dropped together with every idle one, so after an outage the next
// requests connect again. A query that only reads (a SELECT) and lost its link before any
// row came runs once more on a new connection; one that lost it after some rows fails
// rather than answer with part of them; a write is never repeated. Every method is safe
// to call from any thread; a Transaction and its Prepared statements belong to one thread.
#pragma once

#include "sql/config.hpp"
#include "sql/connection.hpp"
#include "sql/error.hpp"
#include "sql/rows.hpp"
#include "sql/statement.hpp"
#include "sql/value.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace sql {

class Pool;
class Transaction;

namespace detail {
struct TransactionState;
}

// A statement prepared inside a transaction. Destroying it closes it.
class Prepared {
public:
    Prepared(Prepared&&) noexcept = default;
    Prepared& operator=(Prepared&&) noexcept = default;
    ~Prepared();

    Result<std::int64_t> exec(const Params& params = {});
    Result<Rows> query(const Params& params = {});

private:
    friend class Transaction;
    Prepared(std::shared_ptr<detail::TransactionState> state, std::unique_ptr<detail::PreparedHandle> handle)
        : state_(std::move(state)), handle_(std::move(handle)) {}

    // Declared first, destroyed last: the handle is closed while its connection still exists.
    std::shared_ptr<detail::TransactionState> state_;
    std::unique_ptr<detail::PreparedHandle> handle_;
};

// One transaction on one pooled connection. Rolled back on destruction unless committed.
class Transaction {
public:
    Transaction(Transaction&&) noexcept = default;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    Result<Rows> query(const Statement& statement, const Params& params = {});
    Result<std::int64_t> exec(const Statement& statement, const Params& params = {});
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
    };

    // Checks the settings and makes the pool; connects nothing yet.
    static Result<std::shared_ptr<Pool>> open(const Config& config);

    // Opens one connection (no deadline) and keeps it for reuse.
    Result<void> ping();
    Dialect dialect() const { return dialect_; }
    // The settings without the password, for log lines.
    const std::string& description() const { return description_; }

    Result<Rows> query(const Statement& statement, const Params& params = {});
    Result<std::int64_t> exec(const Statement& statement, const Params& params = {});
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
            : pool_(std::move(pool)), connection_(std::move(connection)) {
            ++pool_->in_use_;
        }
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        detail::Connection& operator*() const { return *connection_; }
        detail::Connection* operator->() const { return connection_.get(); }

    private:
        std::shared_ptr<Pool> pool_;
        std::unique_ptr<detail::Connection> connection_;
    };

    Pool(Dialect dialect, std::string description, detail::Connector connector)
        : dialect_(dialect), description_(std::move(description)), connector_(std::move(connector)) {}

private:
    struct Idle {
        std::unique_ptr<detail::Connection> connection;
        std::chrono::steady_clock::time_point since;
    };

    Result<Lease> lease();
    void give_back(std::unique_ptr<detail::Connection> connection);
    Result<Rows> run_query(std::string_view text, const ParamTypes& types, const Params& params);
    Result<std::int64_t> run_exec(std::string_view text, const ParamTypes& types, const Params& params);
    // Closes every idle connection.
    void forget_idle();

    Dialect dialect_;
    std::string description_;
    detail::Connector connector_;
    mutable std::mutex mutex_;
    std::vector<Idle> idle_;
    std::uint64_t opened_ = 0;
    std::atomic<std::size_t> in_use_{0};
};

}  // namespace sql
