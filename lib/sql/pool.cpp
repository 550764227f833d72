// The pool: settings check, driver choice, leases, transactions.
#include "sql/pool.hpp"

#include "sql/limits.hpp"
#include "sql/odbc/odbc_connection.hpp"
#include "sql/sqlite/sqlite_connection.hpp"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>

namespace sql {

namespace detail {
// Lends database connections to queries, writes and transactions, and keeps returned ones for
// reuse. A lease takes the newest idle connection or opens another, and its destructor hands the
// connection back, which is kept only while intact. Single statements hold a lease for one call; a
// transaction holds its lease in this shared state, together with every statement prepared from
// it, so the connection returns to the pool only when the last of them is gone. Once finished is
// set, both refuse further work. The idle list and the count of opened connections are guarded by
// the pool's mutex.
struct TransactionState {
    explicit TransactionState(Pool::Lease lease) : lease(std::move(lease)) {}
    Pool::Lease lease;
    Dialect dialect = Dialect::SqlServer;
    bool finished = false;
};
}  // namespace detail

namespace {

// Checks the settings and returns a function that connects later; nothing is contacted here. The
// lambdas capture by value because they outlive the Config.
Result<detail::Connector> connector_for(const Config& config) {
    if (config.server.empty()) return Error{"DB_SERVER is empty", ""};
    if (config.driver == kDriverSqlite) {
        std::filesystem::path folder(config.server);
        return detail::Connector([folder] { return sqlite::connect(folder); });
    }
    if (config.driver == kDriverOdbcSqlite) {
        auto settings = odbc::sqlite_settings(config);
        if (!settings.ok()) return settings.error();
        return detail::Connector([settings = settings.value()] { return odbc::connect(settings); });
    }
    if (config.driver != kDriverSqlServer) {
        return Error{fmt::format("DB_DRIVER must be sqlserver or sqlite, not {}", config.driver), ""};
    }
    if (config.port < 1 || config.port > 65535) {
        return Error{fmt::format("DB_PORT must lie between 1 and 65535, not {}", config.port), ""};
    }
    if (config.odbc_driver.empty()) return Error{"DB_ODBC_DRIVER is empty", ""};
    if (config.login_timeout.count() < 1) return Error{"the login timeout must be at least one second", ""};
    auto text = odbc::sqlserver_connection_string(config);
    if (!text.ok()) return text.error();
    // The password is passed a second time as the secret, so that it can be masked in error texts.
    odbc::Settings settings{odbc::Flavor::SqlServer, text.value(), config.password, {}, config.login_timeout};
    return detail::Connector([settings] { return odbc::connect(settings); });
}

}  // namespace

// Fails only on bad settings. An unreachable server shows up at the first lease or ping.
Result<std::shared_ptr<Pool>> Pool::open(const Config& config) {
    auto connector = connector_for(config);
    if (!connector.ok()) return connector.error();
    return std::make_shared<Pool>(config.dialect(), config.describe(), std::move(connector.value()));
}

Pool::Lease::~Lease() {
    if (!pool_) return;  // moved from
    // Counted down before the connection is handed back, so for a moment it is neither in use nor
    // idle in the statistics.
    --pool_->in_use_;
    if (connection_) pool_->give_back(std::move(connection_));
}

// Tries idle connections from the newest to the oldest and connects only when none is left. It
// never waits for another lease to end.
Result<Pool::Lease> Pool::lease() {
    auto now = std::chrono::steady_clock::now();
    for (;;) {
        std::unique_ptr<detail::Connection> candidate;
        bool checked = false;
        {
            std::lock_guard lock(mutex_);
            // Leaves the loop and releases the mutex, so a slow login below does not hold up other
            // threads.
            if (idle_.empty()) break;
            // The most recently used connection is the one most likely still alive.
            Idle idle = std::move(idle_.back());
            idle_.pop_back();
            if (now - idle.since > limits::kIdleRetention) continue;  // closed as it goes
            candidate = std::move(idle.connection);
            checked = now - idle.since > limits::kIdleCheckAfter;
        }
        // A briefly idle connection is trusted on its own flag; one idle beyond kIdleCheckAfter
        // must pass alive(). Both run outside the mutex.
        if (checked ? candidate->alive() : candidate->usable()) return Lease(shared_from_this(), std::move(candidate));
        // The others waited as long or longer.
        if (checked) forget_idle();
    }
    auto connection = connector_();
    if (!connection.ok()) return connection.error();
    {
        std::lock_guard lock(mutex_);
        ++opened_;
    }
    return Lease(shared_from_this(), std::move(connection.value()));
}

void Pool::give_back(std::unique_ptr<detail::Connection> connection) {
    if (!connection->intact()) return;  // dropped: the next lease connects anew
    // Declared before the lock so that it is destroyed after the unlock: closing the oldest
    // connection does not block the pool.
    std::unique_ptr<detail::Connection> surplus;
    std::lock_guard lock(mutex_);
    if (idle_.size() >= limits::kMaxIdleConnections) {
        surplus = std::move(idle_.front().connection);
        idle_.erase(idle_.begin());
    }
    // Appending keeps the list ordered by return time, which lease() relies on at the back and the
    // eviction above at the front.
    idle_.push_back({std::move(connection), std::chrono::steady_clock::now()});
}

Pool::Stats Pool::stats() const {
    std::lock_guard lock(mutex_);
    return {idle_.size(), in_use_.load(), opened_};
}

// Always connects anew, since an idle connection would not prove that the server accepts logins
// now. The new connection then joins the idle list.
Result<void> Pool::ping() {
    auto connection = connector_();
    if (!connection.ok()) return connection.error();
    {
        std::lock_guard lock(mutex_);
        ++opened_;
    }
    give_back(std::move(connection.value()));
    return {};
}

namespace {

// A statement that only reads can run again without changing anything.
bool read_only(std::string_view text) {
    // Leading blanks and parentheses are skipped, so "(SELECT 1)" counts as reading. A text
    // starting with WITH or a comment does not, and is therefore not repeated.
    std::size_t start = text.find_first_not_of(" \t\r\n(");
    // Seven characters are the six of SELECT and the one after it, which is examined below.
    if (start == std::string_view::npos || text.size() - start < 7) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[start + i])) != "SELECT"[i]) return false;
    }
    // Rejects longer words such as SELECTED or SELECT_X.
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
    // Without declared types, the SQL Server flavor derives each parameter's type from its value.
    return run_query(dialect_ == Dialect::SqlServer ? sqlserver : sqlite, {}, params);
}

Result<std::int64_t> Pool::exec(std::string_view sqlserver, std::string_view sqlite, const Params& params) {
    return run_exec(dialect_ == Dialect::SqlServer ? sqlserver : sqlite, {}, params);
}

Result<Rows> Pool::run_query(std::string_view text, const ParamTypes& types, const Params& params) {
    for (int attempt = 0;; ++attempt) {
        auto lease = this->lease();
        if (!lease.ok()) return lease.error();
        auto rows = lease.value()->query(text, types, params);
        // Errors on a working link, such as a syntax error, are returned at once and never
        // retried.
        if (lease.value()->intact()) return rows;
        // The link broke under this statement: the server went away, restarted or ended an
        // idle connection. The other idle connections are as old, so they go too.
        forget_idle();
        // Either the call failed or the link broke before the first row arrived, so nothing
        // already received is lost by running it again.
        const bool before_any_row = !rows.ok() || (rows.value().interruption() && rows.value().empty());
        if (before_any_row && attempt == 0 && read_only(text)) continue;  // once, on a new connection
        // Rows cut off by a lost link are not an answer.
        if (rows.ok() && rows.value().interruption()) return *rows.value().interruption();
        return rows;
    }
}

Result<std::int64_t> Pool::run_exec(std::string_view text, const ParamTypes& types, const Params& params) {
    auto lease = this->lease();
    if (!lease.ok()) return lease.error();
    // A write is never repeated: whether it reached the database before the link broke
    // cannot be known.
    auto done = lease.value()->exec(text, types, params);
    if (!lease.value()->intact()) forget_idle();
    return done;
}

// Empties the idle list but leaves leased connections alone. The swapped-out vector outlives the
// lock, so the connections close after the mutex is released.
void Pool::forget_idle() {
    std::vector<Idle> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(idle_);
}

Result<Transaction> Pool::begin() {
    auto lease = this->lease();
    if (!lease.ok()) return lease.error();
    auto begun = lease.value()->begin();
    // On failure the lease ends here, and its connection goes back to the pool if still intact.
    if (!begun.ok()) return begun.error();
    auto state = std::make_shared<detail::TransactionState>(std::move(lease.value()));
    state->dialect = dialect_;
    return Transaction(std::move(state));
}

Transaction::~Transaction() {
    // The state is null in a moved-from transaction, and finished after a commit or an explicit
    // rollback.
    if (state_ && !state_->finished) {
        state_->finished = true;
        // A failed rollback leaves the connection marked unusable; the pool drops it.
        (void)state_->lease->rollback();
    }
}

// Gate for every operation except rollback: it yields the leased connection while the transaction
// is open, and an error afterwards.
Result<detail::Connection*> Transaction::connection() {
    if (!state_ || state_->finished) return Error{"the transaction has already ended", ""};
    return &*state_->lease;
}

Result<Rows> Transaction::query(const Statement& statement, const Params& params) {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    return connection.value()->query(statement.text(state_->dialect), statement.types, params);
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
    // Sharing the state keeps the connection leased for as long as the prepared statement exists,
    // even after the transaction object is gone.
    return Prepared(state_, std::move(handle.value()));
}

Result<void> Transaction::commit() {
    auto connection = this->connection();
    if (!connection.ok()) return connection.error();
    auto done = connection.value()->commit();
    // After a failed commit the transaction is still open; the destructor rolls it back.
    if (done.ok()) state_->finished = true;
    return done;
}

Result<void> Transaction::rollback() {
    // Rolling back an ended transaction succeeds without doing anything, so callers may do it
    // unconditionally.
    if (!state_ || state_->finished) return {};
    // Set before the attempt, so a failed rollback is not tried again by the destructor.
    state_->finished = true;
    return state_->lease->rollback();
}

// The statement handle is released first, while the shared state still holds the connection it
// belongs to.
Prepared::~Prepared() { handle_.reset(); }

Result<std::int64_t> Prepared::exec(const Params& params) {
    if (!handle_ || !state_) return Error{"the prepared statement is closed", ""};
    // The connection may still be leased at this point, but running the statement now would take
    // effect outside the transaction.
    if (state_->finished) return Error{"the transaction has already ended", ""};
    return handle_->exec(params);
}

Result<Rows> Prepared::query(const Params& params) {
    if (!handle_ || !state_) return Error{"the prepared statement is closed", ""};
    if (state_->finished) return Error{"the transaction has already ended", ""};
    return handle_->query(params);
}

}  // namespace sql
