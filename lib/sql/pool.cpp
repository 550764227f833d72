// The pool: settings check, driver choice, leases, transactions.
#include "sql/pool.hpp"

#include "sql/limits.hpp"
#include "sql/odbc/odbc_connection.hpp"
#include "sql/sqlite/sqlite_connection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace sql {

namespace detail {
// Lends database connections to statements and transactions, bounded in number and in waiting
// time, and recovers when a link breaks. A statement takes a lease, reusing an idle connection or
// opening one through the connector, and the lease's destructor hands the connection back or drops
// it. Counters, idle list and outage state share one mutex, which is released before a call that
// may wait on the server. A transaction moves its lease into a state that it shares with its
// prepared statements, so the connection stays lent until the last of them is destroyed, even
// after a commit.
struct TransactionState {
    explicit TransactionState(Pool::Lease lease) : lease(std::move(lease)) {}
    Pool::Lease lease;
    // The statements prepared in the transaction and still open (none once it finished).
    // Declared after the lease, destroyed before it: they close while their connection
    // still exists.
    std::vector<std::unique_ptr<PreparedHandle>> statements;
    Dialect dialect = Dialect::SqlServer;
    bool finished = false;

    // Ends the transaction. A rollback closes the statements first; a commit closes them
    // once it succeeded (after a failed one the transaction is still open, statements too).
    Result<void> end(bool commit) {
        // Nulls nothing in the Prepared objects: their raw handles dangle from here on, which is
        // why they test `finished` before using one.
        if (!commit) statements.clear();
        auto ended = commit ? lease->commit() : lease->rollback();
        // A rollback counts as the end even when it failed, so the destructor does not try it a
        // second time. A failed commit leaves `finished` false, and the destructor then rolls
        // back.
        if (ended.ok() || !commit) {
            finished = true;
            statements.clear();
        }
        return ended;
    }
};
}  // namespace detail

namespace {

// Checks the settings and picks the driver without connecting. The returned connector runs much
// later and repeatedly, so its lambdas capture folder, limit and settings by value. The SQLite
// branches return before the port, ODBC driver and login timeout checks, which therefore apply to
// SQL Server alone.
Result<detail::Connector> connector_for(const Config& config) {
    if (config.server.empty()) return Error{"DB_SERVER is empty", ""};
    if (config.query_timeout.count() < 1) return Error{"the query timeout must be at least one second", ""};
    if (config.driver == kDriverSqlite) {
        // For SQLite the server setting is a folder path. This connector ignores the login timeout
        // it is passed and uses the query timeout instead.
        std::filesystem::path folder(config.server);
        return detail::Connector(
            [folder, limit = config.query_timeout](std::chrono::seconds) { return sqlite::connect(folder, limit); });
    }
    if (config.driver == kDriverOdbcSqlite) {
        auto settings = odbc::sqlite_settings(config);
        if (!settings.ok()) return settings.error();
        return detail::Connector(
            [settings = settings.value()](std::chrono::seconds login) { return odbc::connect(settings, login); });
    }
    if (config.driver != kDriverSqlServer) {
        return Error{fmt::format("DB_DRIVER must be sqlserver or sqlite, not {}", config.driver), ""};
    }
    if (config.port < 1 || config.port > 65535) {
        return Error{fmt::format("DB_PORT must lie between 1 and 65535, not {}", config.port), ""};
    }
    if (config.odbc_driver.empty()) return Error{"DB_ODBC_DRIVER is empty", ""};
    if (config.login_timeout.count() < 1) return Error{"the login timeout must be at least one second", ""};
    auto settings = odbc::sqlserver_settings(config);
    if (!settings.ok()) return settings.error();
    return detail::Connector(
        [settings = settings.value()](std::chrono::seconds login) { return odbc::connect(settings, login); });
}

// Rows cut short by the time limit are not an answer.
Result<Rows> whole(Result<Rows> rows) {
    // Only an interruption by the time limit turns into an error here; rows interrupted for
    // another reason pass through with the interruption still attached, for the caller to judge.
    if (rows.ok() && rows.value().interruption() && rows.value().interruption()->timed_out()) {
        return *rows.value().interruption();
    }
    return rows;
}

// A wait that lasted (about) the whole time limit: the server did not answer in it.
bool waited_it_out(std::chrono::steady_clock::duration waited, std::chrono::seconds limit) {
    // The arithmetic is in whole seconds and rounds down: a limit of 30 gives 27, a limit of 15
    // gives 13. The margin catches drivers that give up slightly before the limit.
    return waited >= limit * 9 / 10;
}

}  // namespace

Result<std::shared_ptr<Pool>> Pool::open(const Config& config) {
    auto connector = connector_for(config);
    if (!connector.ok()) return connector.error();
    // The pool must be owned by a shared_ptr, because each lease keeps it alive through
    // shared_from_this().
    return std::make_shared<Pool>(config, std::move(connector.value()));
}

// The initializers read config_, not the parameter, which has been moved from by then; config_
// must therefore stay the first member declared. A pool_max of 0 selects the default size, and the
// result is clamped to between 1 and kMaxPoolSize.
Pool::Pool(Config config, detail::Connector connector)
    : config_(std::move(config)),
      dialect_(config_.dialect()),
      description_(config_.describe()),
      connector_(std::move(connector)),
      size_(std::clamp<std::size_t>(config_.pool_max ? config_.pool_max : limits::kDefaultPoolSize, 1,
                                    limits::kMaxPoolSize)) {}

Result<std::shared_ptr<Pool>> Pool::sibling(std::chrono::seconds time_limit) const {
    Config config = config_;
    config.query_timeout = time_limit;
    // The login may not outlast the limit: with a login timeout of 15 s and a limit of 2 s it
    // becomes 2 s. A limit below one second is rejected by open().
    config.login_timeout = std::min(config.login_timeout, time_limit);
    config.pool_max = 1;
    return open(config);
}

void Pool::resize(std::size_t most) {
    std::vector<Idle> surplus;  // closed once the lock is released
    // Declared after `surplus` so that it is destroyed first: the connections then close without
    // holding up other callers.
    std::lock_guard lock(mutex_);
    size_ = std::clamp<std::size_t>(most, 1, limits::kMaxPoolSize);
    // Drops the longest idle first. With 3 idle and 2 lent, a new size of 4 closes one; a size of
    // 1 closes all three, and give_back() closes lent ones until the count fits.
    while (!idle_.empty() && idle_.size() + lent_ + opening_ > size_) {
        surplus.push_back(std::move(idle_.front()));
        idle_.erase(idle_.begin());
        count_closed(1);
    }
    // Growing can make room for several waiters at once, so all are woken.
    returned_.notify_all();
}

Pool::Lease::~Lease() {
    if (!pool_) return;  // moved from
    if (connection_) pool_->give_back(std::move(connection_));
}

Result<Pool::Lease> Pool::lease() {
    const auto started = Clock::now();
    // Fixed once for the whole call, so a waiter that is woken but loses the connection to another
    // caller does not start its wait afresh.
    const auto deadline = started + config_.query_timeout;
    std::vector<Idle> closing;  // closed once the lock is released
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            // The most recently used connection is the one most likely still alive.
            Idle idle = std::move(idle_.back());
            idle_.pop_back();
            const auto now = Clock::now();
            // give_back() appends with the current time under the lock, so the list runs from
            // oldest to newest. Once the newest has expired the rest have too, and the loop closes
            // them one by one.
            if (now - idle.since > limits::kIdleRetention) {
                closing.push_back(std::move(idle));
                count_closed(1);
                continue;
            }
            const bool check = now - idle.since > limits::kIdleCheckAfter;
            // Counted as lent before unlocking, so that the size limit still holds while alive()
            // waits on the server without the mutex.
            ++lent_;
            lock.unlock();
            const auto asked = Clock::now();
            Result<void> fine = check ? idle.connection->alive() : Result<void>();
            // A connection that rested only briefly skips alive() and is asked usable() instead.
            if (fine.ok() && !check && !idle.connection->usable()) fine = Error{"the connection is no longer usable", ""};
            if (fine.ok()) return Lease(shared_from_this(), std::move(idle.connection));
            // Only a check that broke the link and used up about the whole time limit means a
            // silent server. A quick failure just discards the connection, and the loop goes on to
            // open another.
            const bool unanswered = check && !idle.connection->intact() && waited_it_out(Clock::now() - asked, config_.query_timeout);
            // Closed before the mutex is taken again, since closing may take time.
            idle.connection.reset();
            lock.lock();
            --lent_;
            count_closed(1);
            if (check) {
                // The others waited as long or longer.
                count_closed(idle_.size());
                for (Idle& other : idle_) closing.push_back(std::move(other));
                idle_.clear();
            }
            if (unanswered) {
                outage_ = fine.error();
                in_outage_ = true;
                // Starts the pause, so the next pass of the loop returns the outage error instead
                // of waiting out another login, unless a connection has come back meanwhile.
                last_reconnect_ = Clock::now();
            }
            returned_.notify_one();
            continue;
        }
        // Tested after the idle list, so a returned connection is still used during an outage.
        // Otherwise one caller at a time tries to connect, and the rest get the stored error at
        // once.
        if (outage_ && (reconnecting_ || Clock::now() - last_reconnect_ < limits::kReconnectPause)) return *outage_;
        if (lent_ + opening_ < size_) {
            // Reserves the place under the lock. With a size of 4, 3 lent and 1 opening, the next
            // caller waits rather than opening a fifth. connect() gives the reservation back.
            ++opening_;
            if (outage_) reconnecting_ = true;
            lock.unlock();
            return connect();
        }
        // The predicate covers both ways forward, a connection to reuse or room to open one, and
        // also guards against spurious wakeups.
        if (!returned_.wait_until(lock, deadline, [&] { return !idle_.empty() || lent_ + opening_ < size_; })) {
            return Error{fmt::format("all {} connections to the database are in use", size_), kTimedOut};
        }
    }
}

Result<Pool::Lease> Pool::connect() {
    // A statement's caller waits no longer than the query timeout: with 15 s for logins and 5 s
    // for queries, the login gets 5 s.
    const auto login = std::min(config_.login_timeout, config_.query_timeout);
    const auto started = Clock::now();
    auto connection = connector_(login);
    // A server that refuses quickly has answered, so its error goes to this caller alone and
    // starts no outage.
    const bool unanswered = !connection.ok() && waited_it_out(Clock::now() - started, login);
    std::lock_guard lock(mutex_);
    --opening_;
    if (reconnecting_) {
        reconnecting_ = false;
        last_reconnect_ = Clock::now();
    }
    if (!connection.ok()) {
        if (unanswered) {
            outage_ = connection.error();
            in_outage_ = true;
            last_reconnect_ = Clock::now();
        }
        // The reserved place is free again, so one waiter may try it.
        returned_.notify_one();
        return connection.error();
    }
    // Opening a connection proves that the server answers, which ends the outage for everyone.
    outage_.reset();
    in_outage_ = false;
    ++opened_;
    ++lent_;
    return Lease(shared_from_this(), std::move(connection.value()));
}

void Pool::give_back(std::unique_ptr<detail::Connection> connection) {
    const bool keep = connection->intact();  // a broken one is dropped: the next lease connects anew
    std::unique_ptr<detail::Connection> closing;  // closed once the lock is released
    std::lock_guard lock(mutex_);
    --lent_;
    // The returning connection has already left lent_, so the test asks whether there is room for
    // it. After a resize from 4 to 2 with 4 lent, the first two returns are closed (3 < 2 and 2 <
    // 2 fail) and the third is kept (1 < 2).
    if (keep && idle_.size() + lent_ + opening_ < size_) {
        idle_.push_back({std::move(connection), Clock::now()});
    } else {
        closing = std::move(connection);
        count_closed(1);
    }
    returned_.notify_one();
}

Pool::Stats Pool::stats() const {
    std::lock_guard lock(mutex_);
    // Read under one lock, so the numbers fit together. Connections still being opened appear in
    // none of them.
    return {idle_.size(), lent_, opened_, closed_, size_};
}

Result<void> Pool::ping() {
    // Goes straight to the connector, past lease(), so neither an idle connection nor a stored
    // outage error can answer in the server's place.
    auto connection = connector_(config_.login_timeout);
    if (!connection.ok()) return connection.error();
    {
        std::lock_guard lock(mutex_);
        ++opened_;
        // give_back() takes one off lent_, so the connection has to be counted first. When the
        // pool is already full, it is closed there instead of kept.
        ++lent_;
    }
    give_back(std::move(connection.value()));
    return {};
}

void Pool::after_failure(const Error& error, Clock::time_point started) {
    // The link broke under this statement: the server went away, restarted or ended an
    // idle connection. The other idle connections are as old, so they go too.
    forget_idle();
    // A link that broke quickly starts no outage, and the next caller may connect at once. Callers
    // come here only once the connection is no longer intact.
    if (!error.timed_out() && !waited_it_out(Clock::now() - started, config_.query_timeout)) return;
    // Locked only now, because forget_idle() takes the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    outage_ = error;
    in_outage_ = true;
    last_reconnect_ = Clock::now();
}

void Pool::outage_over() {
    // Runs after each successful pool statement, so the usual case avoids the mutex. The flag is
    // only a hint: outage_ itself is touched under the lock, and a stale false merely leaves the
    // clearing to a later success.
    if (!in_outage_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    outage_.reset();
    in_outage_ = false;
}

namespace {

// A statement that only reads can run again without changing anything.
bool read_only(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t\r\n(");
    // Seven characters are the word and the one after it, which the last line examines; a bare
    // "SELECT" is therefore refused.
    if (start == std::string_view::npos || text.size() - start < 7) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[start + i])) != "SELECT"[i]) return false;
    }
    // The word must end here: "(select 1)" passes, "SELECTED" and "SELECT_X" do not. A text
    // starting with another word, such as WITH, counts as not read-only and is simply not
    // repeated.
    return !std::isalnum(static_cast<unsigned char>(text[start + 6])) && text[start + 6] != '_';
}

}  // namespace

Result<Rows> Pool::query(const Statement& statement, const Params& params) {
    return run_query(statement.text(dialect_), statement.types, params);
}

Result<std::int64_t> Pool::exec(const Statement& statement, const Params& params) {
    return run_exec(statement.text(dialect_), statement.types, params);
}

Result<Rows> Pool::query(std::string_view sqlserver, std::string_view sqlite, const Params& params) {
    // No parameter types are declared for such a text, so the SQL Server call derives them from
    // the values.
    return run_query(dialect_ == Dialect::SqlServer ? sqlserver : sqlite, {}, params);
}

Result<std::int64_t> Pool::exec(std::string_view sqlserver, std::string_view sqlite, const Params& params) {
    return run_exec(dialect_ == Dialect::SqlServer ? sqlserver : sqlite, {}, params);
}

Result<Rows> Pool::run_query(std::string_view text, const ParamTypes& types, const Params& params) {
    for (int attempt = 0;; ++attempt) {
        // Scoped to one pass of the loop: a retry first destroys this lease and frees its place.
        // In a pool of size 1 the second lease() would otherwise wait for the connection held
        // here.
        auto lease = this->lease();
        if (!lease.ok()) return lease.error();
        const auto started = Clock::now();
        auto rows = whole(lease.value()->query(text, types, params));
        if (lease.value()->intact()) {
            if (rows.ok()) outage_over();
            return rows;
        }
        // Rows that arrived completely before the link broke carry no interruption. They give an
        // empty error here and are still returned as a success at the end.
        const Error& failure = rows.ok() ? (rows.value().interruption() ? *rows.value().interruption() : Error{})
                                         : rows.error();
        after_failure(failure, started);
        // Rows cut off by the time limit have already become an error through whole(), so they
        // count as failed here too.
        const bool before_any_row = !rows.ok() || (rows.value().interruption() && rows.value().empty());
        // A timeout is not repeated, as that could double the caller's wait. In the usual case a
        // restarted server has killed an idle connection: the first try fails, after_failure()
        // empties the idle list, and the second try connects anew.
        if (before_any_row && attempt == 0 && read_only(text) && !failure.timed_out()) continue;  // once, on a new connection
        // Rows cut off by a lost link are not an answer.
        if (rows.ok() && rows.value().interruption()) return *rows.value().interruption();
        return rows;
    }
}

Result<std::int64_t> Pool::run_exec(std::string_view text, const ParamTypes& types, const Params& params) {
    for (int attempt = 0;; ++attempt) {
        auto lease = this->lease();
        if (!lease.ok()) return lease.error();
        const auto started = Clock::now();
        auto done = lease.value()->exec(text, types, params);
        // A failure that leaves the link intact concerns the statement alone, so it is reported
        // without a retry and the idle connections stay.
        if (lease.value()->intact()) {
            if (done.ok()) outage_over();
            return done;
        }
        // A write that succeeded stays a success even if its link is broken now; the lease merely
        // drops the connection.
        if (!done.ok()) after_failure(done.error(), started);
        // A write that reached the database is never repeated: whether it took effect
        // before the link broke cannot be known. One that failed before it was sent runs
        // once more, on a new connection.
        if (!done.ok() && attempt == 0 && !lease.value()->reached_database()) continue;
        return done;
    }
}

void Pool::forget_idle() {
    std::vector<Idle> dropped;  // closed once the lock is released
    std::lock_guard lock(mutex_);
    // Counted before the swap, which leaves idle_ empty.
    count_closed(idle_.size());
    dropped.swap(idle_);
    returned_.notify_all();
}

Result<Transaction> Pool::begin() {
    for (int attempt = 0;; ++attempt) {
        auto lease = this->lease();
        if (!lease.ok()) return lease.error();
        const auto started = Clock::now();
        auto begun = lease.value()->begin();
        if (begun.ok()) {
            // The connection moves into the state, and the emptied lease returns nothing when this
            // scope ends.
            auto state = std::make_shared<detail::TransactionState>(std::move(lease.value()));
            state->dialect = dialect_;
            return Transaction(std::move(state));
        }
        // The link still works, so a new connection would not help.
        if (lease.value()->intact()) return begun.error();
        after_failure(begun.error(), started);
        // Nothing of the transaction ran: a connection that died while idle (the server
        // restarted, failed over or ended it) is replaced once.
        if (attempt == 0 && !begun.error().timed_out()) continue;
        return begun.error();
    }
}

Transaction::~Transaction() {
    // A failed rollback leaves the connection marked unusable; the pool drops it.
    if (state_ && !state_->finished) (void)state_->end(false);
}

Result<detail::Connection*> Transaction::connection() {
    if (!state_ || state_->finished) return Error{"the transaction has already ended", ""};
    // A borrowed pointer: the lease in the state keeps ownership.
    return &*state_->lease;
}

Result<Rows> Transaction::query(const Statement& statement, const Params& params) {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    // Nothing is retried inside a transaction, because a new connection would lack the changes
    // made before.
    return whole(connection.value()->query(statement.text(state_->dialect), statement.types, params));
}

Result<std::int64_t> Transaction::exec(const Statement& statement, const Params& params) {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    return connection.value()->exec(statement.text(state_->dialect), statement.types, params);
}

Result<Prepared> Transaction::prepare(const Statement& statement) {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    auto handle = connection.value()->prepare(statement.text(state_->dialect), statement.types);
    if (!handle.ok()) return handle.error();
    // Taken before the move below empties the owning pointer. The vector may grow later without
    // moving the handle itself.
    detail::PreparedHandle* prepared = handle.value().get();
    state_->statements.push_back(std::move(handle.value()));
    return Prepared(state_, prepared, statement);
}

Result<void> Transaction::commit() {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    // When this fails the transaction is still open, so the caller may roll back or leave that to
    // the destructor.
    return state_->end(true);
}

Result<void> Transaction::rollback() {
    // Unlike commit(), which reports an ended transaction as an error, this succeeds when there is
    // nothing left to undo.
    if (!state_ || state_->finished) return {};
    return state_->end(false);
}

// Moving the shared_ptr empties the source by itself, but the raw handle has to be cleared by
// hand.
Prepared::Prepared(Prepared&& other) noexcept
    : state_(std::move(other.state_)), handle_(std::exchange(other.handle_, nullptr)), statement_(other.statement_) {}

Prepared& Prepared::operator=(Prepared&& other) noexcept {
    if (this != &other) {
        // The statement held so far must close while its own state is still here; the next line
        // may release that state.
        close();
        state_ = std::move(other.state_);
        handle_ = std::exchange(other.handle_, nullptr);
        statement_ = other.statement_;
    }
    return *this;
}

Prepared::~Prepared() { close(); }

void Prepared::close() {
    // After the transaction ended its statements are closed already.
    if (state_ && handle_ && !state_->finished) {
        // Erasing the owning pointer destroys the handle, which closes the statement on its
        // connection.
        std::erase_if(state_->statements, [this](const auto& owned) { return owned.get() == handle_; });
    }
    handle_ = nullptr;
}

Result<std::int64_t> Prepared::exec(const Params& params) {
    if (!handle_ || !state_) return Error{"the prepared statement is closed", ""};
    // handle_ is still set after the transaction ended, though its target is gone, so this test
    // must come before the call.
    if (state_->finished) return Error{"the transaction has already ended", ""};
    return handle_->exec(params);
}

Result<Rows> Prepared::query(const Params& params) {
    if (!handle_ || !state_) return Error{"the prepared statement is closed", ""};
    if (state_->finished) return Error{"the transaction has already ended", ""};
    return whole(handle_->query(params));
}

}  // namespace sql
