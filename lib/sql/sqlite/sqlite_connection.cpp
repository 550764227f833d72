// The SQLite driver on the sqlite3 C API: named @pN parameters, a statement cache, texts
// of several statements run as one unit, and connections dropped when their files go.
#include "sql/sqlite/sqlite_connection.hpp"

#include "sql/limits.hpp"
#include "sql/sqlite/functions.hpp"
#include "sql/sqlite/width_checks.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <thread>
#include <string>
#include <unordered_map>
#include <vector>

namespace sql::sqlite {
namespace {

// Result codes after which the connection is not reused: the file is damaged, gone or
// replaced underneath it.
bool connection_lost(int code) {
    // The low byte of an extended code is its primary code, so every kind of I/O error matches
    // SQLITE_IOERR. SQLITE_READONLY_DBMOVED is compared whole, because the other read-only errors
    // do not mean that the file was moved.
    int primary = code & 0xFF;
    return primary == SQLITE_IOERR || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ||
           primary == SQLITE_CANTOPEN || code == SQLITE_READONLY_DBMOVED;
}

// Device and inode together name the file itself rather than its path: a file deleted and restored
// under the same name normally differs here.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity(const std::filesystem::path& file) {
    struct stat info {};
    // A file that cannot be examined has no identity, and an empty optional compares unequal to
    // every recorded one, so usable() treats it as changed.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// The compiled statements of one text (several when it holds several statements).
struct Plan {
    std::vector<sqlite3_stmt*> statements;
    Plan() = default;
    // A copy would finalize the same statements a second time.
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    // Runs when the last owner lets go. The connection's cache and prepared handles share plans,
    // so dropping a plan from the cache does not finalize statements that a handle still uses.
    ~Plan() {
        for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
    }
};

struct Outcome {
    // Set only when the caller asked for rows.
    std::optional<Rows> rows;
    std::int64_t affected = 0;
};

// Resets a statement and drops its bindings on every way out, so that the next user finds
// it clean and no parameter text is referenced after the call.
struct ResetGuard {
    sqlite3_stmt* statement;
    ~ResetGuard() {
        // The reset comes first because SQLite refuses to change the bindings of a statement that
        // is still running. Its return code repeats the error of the last step, which step() has
        // already handled.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

class SqliteConnection;

class SqlitePrepared final : public detail::PreparedHandle {
public:
    SqlitePrepared(SqliteConnection& connection, std::shared_ptr<Plan> plan)
        : connection_(connection), plan_(std::move(plan)) {}
    Result<std::int64_t> exec(const Params& params) override;
    Result<Rows> query(const Params& params) override;

private:
    // A plain reference: the handle must be destroyed before its connection, which the member
    // order in Prepared takes care of.
    SqliteConnection& connection_;
    std::shared_ptr<Plan> plan_;
};

class SqliteConnection final : public detail::Connection {
public:
    SqliteConnection(sqlite3* db, std::vector<std::pair<std::filesystem::path, FileIdentity>> files,
                     std::chrono::milliseconds time_limit)
        : db_(db), files_(std::move(files)), time_limit_(time_limit) {
        // The statement's deadline is looked at every few thousand steps of its work, and
        // while it waits for another connection's write lock.
        sqlite3_progress_handler(db_, limits::kSqliteDeadlineSteps, &SqliteConnection::past_deadline, this);
        sqlite3_busy_handler(db_, &SqliteConnection::wait_for_lock, this);
    }

    ~SqliteConnection() override {
        cache_.clear();
        lift_deadline();
        if (in_transaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
    }

    Result<Rows> query(std::string_view text, const ParamTypes&, const Params& params) override {
        arm();
        auto plan = compile(text);
        if (!plan.ok()) return plan.error();
        auto outcome = run(*plan.value(), params, true);
        if (!outcome.ok()) return outcome.error();
        return outcome.value().rows ? std::move(*outcome.value().rows) : Rows{};
    }

    Result<std::int64_t> exec(std::string_view text, const ParamTypes&, const Params& params) override {
        arm();
        auto plan = compile(text);
        if (!plan.ok()) return plan.error();
        auto outcome = run(*plan.value(), params, false);
        if (!outcome.ok()) return outcome.error();
        return outcome.value().affected;
    }

    Result<std::unique_ptr<detail::PreparedHandle>> prepare(std::string_view text, const ParamTypes&) override {
        auto plan = compile(text);
        if (!plan.ok()) return plan.error();
        // The handle shares the cached plan, so preparing a text twice gives two handles on the
        // same statements. That works because each run steps to its end and resets before it
        // returns.
        return std::unique_ptr<detail::PreparedHandle>(std::make_unique<SqlitePrepared>(*this, plan.value()));
    }

    Result<void> begin() override {
        if (in_transaction_) return Error{"a transaction is already open on this connection", ""};
        // IMMEDIATE takes the write lock at once: a transaction that reads first and writes
        // later could otherwise fail with "database is locked" whatever the busy timeout.
        arm();
        auto done = plain("BEGIN IMMEDIATE");
        if (done.ok()) in_transaction_ = true;
        return done;
    }

    Result<void> commit() override {
        if (!in_transaction_) return Error{"no transaction is open on this connection", ""};
        arm();
        auto done = plain("COMMIT");
        if (done.ok()) in_transaction_ = false;
        return done;
    }

    Result<void> rollback() override {
        if (!in_transaction_) return Error{"no transaction is open on this connection", ""};
        lift_deadline();
        auto done = plain("ROLLBACK");
        in_transaction_ = false;
        if (!done.ok() && sqlite3_get_autocommit(db_) == 0) broken_ = true;
        return done;
    }

    Result<void> script(std::string_view text) {
        // Scripts build and fill databases (tools, tests): no time limit.
        deadline_ = Clock::time_point::max();
        lock_deadline_ = Clock::now() + std::min<std::chrono::milliseconds>(limits::kSqliteBusyTimeout, time_limit_);
        std::string copy(text);
        char* message = nullptr;
        int rc = sqlite3_exec(db_, copy.c_str(), nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return {};
        Error error{message ? message : sqlite3_errmsg(db_), ""};
        sqlite3_free(message);
        if (connection_lost(rc)) broken_ = true;
        if (auto late = out_of_time(rc)) return *late;
        return error;
    }

    // Looks only at the connection's own flags and makes no system call; usable() adds one stat
    // per database file.
    bool intact() override { return !broken_ && !in_transaction_; }

    bool usable() override {
        if (!intact()) return false;
        for (const auto& [file, known] : files_) {
            // A missing or replaced file makes the connection unusable even though its open
            // descriptor would still work: it would go on reading and writing the old file.
            if (identity(file) != known) return false;
        }
        return true;
    }

    // An undo is never cut short: it only gives the changes and the locks back.
    void lift_deadline() { deadline_ = lock_deadline_ = Clock::time_point::max(); }

    // The deadline of a call from now on.
    void arm() {
        const auto now = Clock::now();
        deadline_ = now + time_limit_;
        lock_deadline_ = now + std::min<std::chrono::milliseconds>(limits::kSqliteBusyTimeout, time_limit_);
    }

    Result<Outcome> run(Plan& plan, const Params& params, bool want_rows) {
        if (plan.statements.size() == 1) return step(plan.statements[0], params, want_rows);
        bool own_transaction = sqlite3_get_autocommit(db_) != 0;
        auto opened = plain(own_transaction ? "BEGIN IMMEDIATE" : "SAVEPOINT tarvo_unit");
        if (!opened.ok()) return opened.error();
        Outcome total;
        for (std::size_t i = 0; i < plan.statements.size(); ++i) {
            auto outcome = step(plan.statements[i], params, want_rows && i + 1 == plan.statements.size());
            if (!outcome.ok()) {
                lift_deadline();
                auto undone = own_transaction ? plain("ROLLBACK") : plain("ROLLBACK TO tarvo_unit");
                if (!own_transaction && undone.ok()) undone = plain("RELEASE tarvo_unit");
                if (!undone.ok()) broken_ = true;
                return outcome.error();
            }
            total.affected += outcome.value().affected;
            if (outcome.value().rows) total.rows = std::move(outcome.value().rows);
        }
        auto closed = plain(own_transaction ? "COMMIT" : "RELEASE tarvo_unit");
        if (!closed.ok()) {
            lift_deadline();
            if (own_transaction && !plain("ROLLBACK").ok()) broken_ = true;
            return closed.error();
        }
        return total;
    }

private:
    using Clock = std::chrono::steady_clock;

    Error fail(int code) {
        if (connection_lost(code)) broken_ = true;
        if (auto late = out_of_time(code)) return *late;
        std::string message = sqlite3_errmsg(db_);
        // A width check's refusal carries SQL Server's state for it, as the ODBC driver reports it.
        const bool truncated = code == SQLITE_CONSTRAINT_TRIGGER && message.starts_with(kTruncationErrorStart);
        return Error{std::move(message), truncated ? "22001" : ""};
    }

    // A statement stopped by its deadline, or a lock waited for as long as allowed.
    std::optional<Error> out_of_time(int code) const {
        const int primary = code & 0xFF;
        const auto now = Clock::now();
        if (primary == SQLITE_INTERRUPT && now >= deadline_) {
            return Error{fmt::format("the statement did not finish within the time limit of {} ms", time_limit_.count()),
                         kTimedOut};
        }
        if (primary == SQLITE_BUSY && now >= lock_deadline_) {
            return Error{fmt::format("{} (another connection held the lock for as long as a statement may wait)",
                                     sqlite3_errmsg(db_)),
                         kTimedOut};
        }
        return std::nullopt;
    }

    static int past_deadline(void* self) {
        return Clock::now() >= static_cast<SqliteConnection*>(self)->deadline_ ? 1 : 0;
    }

    // SQLite's own busy timeout, against the call's deadline: short sleeps at first, since
    // most locks are held for a millisecond or two.
    static int wait_for_lock(void* self, int count) {
        static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        const auto& connection = *static_cast<SqliteConnection*>(self);
        const auto delay = std::chrono::milliseconds(kDelaysMs[std::min<std::size_t>(count, std::size(kDelaysMs) - 1)]);
        const auto now = Clock::now();
        if (now >= connection.lock_deadline_) return 0;
        std::this_thread::sleep_for(std::min<Clock::duration>(delay, connection.lock_deadline_ - now));
        return 1;
    }

    Result<void> plain(const char* sql) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        return {};
    }

    // Compiles the whole text before any of it runs, so a statement cannot refer to a table that
    // an earlier one in the same text creates. Plans are cached under the exact text; a different
    // blank makes a different entry.
    Result<std::shared_ptr<Plan>> compile(std::string_view text) {
        std::string key(text);
        if (auto found = cache_.find(key); found != cache_.end()) return found->second;
        auto plan = std::make_shared<Plan>();
        // The tail points into `key`, so the string must not be moved or changed until the loop is
        // done.
        const char* tail = key.data();
        const char* end = key.data() + key.size();
        while (tail < end) {
            sqlite3_stmt* statement = nullptr;
            // Compiles one statement and moves `tail` just past it, so "a; b" takes two rounds.
            // The persistent flag tells SQLite that the statement will be kept for long.
            int rc = sqlite3_prepare_v3(db_, tail, static_cast<int>(end - tail), SQLITE_PREPARE_PERSISTENT,
                                        &statement, &tail);
            if (rc != SQLITE_OK) return fail(rc);
            if (!statement) continue;  // blank or a comment after the last ";"
            // Stored before its markers are checked, so that the plan finalizes it on every error
            // return.
            plan->statements.push_back(statement);
            if (auto problem = check_markers(statement)) return Error{*problem, ""};
        }
        if (plan->statements.empty()) return Error{"the statement text is empty", ""};
        // The whole cache is emptied at the limit instead of tracking which plan was used last.
        // Plans in use survive through their shared pointers.
        if (cache_.size() >= limits::kSqliteStatementCache) cache_.clear();
        cache_.emplace(std::move(key), plan);
        return plan;
    }

    // Every marker must be @pN: "?", ":x" or "$x" would bind nothing we pass.
    static std::optional<std::string> check_markers(sqlite3_stmt* statement) {
        // SQLite numbers parameters from 1, and the count is the largest index in use.
        for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
            if (marker_number(sqlite3_bind_parameter_name(statement, i)) <= 0) {
                const char* name = sqlite3_bind_parameter_name(statement, i);
                return fmt::format("unsupported parameter marker {}; use @p1, @p2, ...", name ? name : "?");
            }
        }
        return std::nullopt;
    }

    static int marker_number(const char* name) {
        // The tests run left to right and stop at the first mismatch, so a short name is not read
        // past its terminating zero.
        if (!name || name[0] != '@' || name[1] != 'p' || name[2] == '\0') return 0;
        int number = 0;
        for (const char* c = name + 2; *c; ++c) {
            // The size is tested before each multiplication, which keeps the number at 1,000,009
            // or less and the int from overflowing. "@p12" gives 12; "@p1x" gives 0, and so does
            // "@p0", which check_markers then refuses as well.
            if (*c < '0' || *c > '9' || number > 100'000) return 0;
            number = number * 10 + (*c - '0');
        }
        return number;
    }

    Result<void> bind(sqlite3_stmt* statement, const Params& params) {
        for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
            // SQLite numbers named parameters by first appearance, not by their N: in "a = @p2 AND
            // b = @p1" index 1 is @p2. A marker used twice has one index and is bound once.
            int number = marker_number(sqlite3_bind_parameter_name(statement, i));
            // Too few values is an error; values that no marker refers to are ignored, which lets
            // the statements of one text each use a part of the list.
            if (number > static_cast<int>(params.size())) {
                return Error{fmt::format("the statement uses @p{} but {} values were given", number, params.size()), ""};
            }
            // check_markers has refused numbers below 1, so the index cannot go negative.
            const Value& value = params[number - 1];
            int rc = SQLITE_OK;
            // The values outlive the call, and the guard clears the bindings before it returns.
            if (const auto* text = std::get_if<std::string>(&value)) {
                // The length is passed explicitly, so the text needs no terminating zero.
                rc = sqlite3_bind_text64(statement, i, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
            } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                rc = sqlite3_bind_int64(statement, i, *integer);
            } else if (const auto* number_value = std::get_if<double>(&value)) {
                rc = sqlite3_bind_double(statement, i, *number_value);
            } else {
                rc = sqlite3_bind_null(statement, i);
            }
            if (rc != SQLITE_OK) return fail(rc);
        }
        return {};
    }

    static Value cell(sqlite3_stmt* statement, int column) {
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                return Value{static_cast<std::int64_t>(sqlite3_column_int64(statement, column))};
            case SQLITE_FLOAT:
                return Value{sqlite3_column_double(statement, column)};
            case SQLITE_NULL:
                return Value{};
            default: {
                // Text and blobs both become strings of their raw bytes. The size is asked for
                // after the pointer, as SQLite advises, and a blob of length zero comes as a null
                // pointer, which gives an empty string.
                const void* data = sqlite3_column_blob(statement, column);
                int size = sqlite3_column_bytes(statement, column);
                return Value{std::string(static_cast<const char*>(data), data ? size : 0)};
            }
        }
    }

    Result<Outcome> step(sqlite3_stmt* statement, const Params& params, bool want_rows) {
        ResetGuard guard{statement};
        auto bound = bind(statement, params);
        if (!bound.ok()) return bound.error();
        Outcome out;
        std::vector<std::string> names;
        std::vector<Row> rows;
        int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) names.emplace_back(sqlite3_column_name(statement, c));
        sqlite3_int64 changes_before = sqlite3_total_changes64(db_);
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc == SQLITE_ROW) {
                if (!want_rows) continue;
                std::vector<Value> cells;
                cells.reserve(columns);
                for (int c = 0; c < columns; ++c) cells.push_back(cell(statement, c));
                rows.emplace_back(std::move(cells));
                continue;
            }
            Error error = fail(rc);
            // A failure after the first rows ends the rows; one before them fails the query,
            // and so does running out of time: what was read in time is not the answer.
            if (want_rows && !rows.empty() && !error.timed_out()) {
                out.rows = Rows(std::move(names), std::move(rows), std::move(error));
                return out;
            }
            return error;
        }
        if (!sqlite3_stmt_readonly(statement) && sqlite3_total_changes64(db_) != changes_before) {
            out.affected = sqlite3_changes64(db_);
        }
        if (want_rows) out.rows = Rows(std::move(names), std::move(rows));
        return out;
    }

    sqlite3* db_;
    std::vector<std::pair<std::filesystem::path, FileIdentity>> files_;
    std::chrono::milliseconds time_limit_;
    Clock::time_point deadline_ = Clock::time_point::max();
    Clock::time_point lock_deadline_ = Clock::time_point::max();
    std::unordered_map<std::string, std::shared_ptr<Plan>> cache_;
    bool in_transaction_ = false;
    bool broken_ = false;
};

Result<std::int64_t> SqlitePrepared::exec(const Params& params) {
    connection_.arm();
    auto outcome = connection_.run(*plan_, params, false);
    if (!outcome.ok()) return outcome.error();
    return outcome.value().affected;
}

Result<Rows> SqlitePrepared::query(const Params& params) {
    connection_.arm();
    auto outcome = connection_.run(*plan_, params, true);
    if (!outcome.ok()) return outcome.error();
    return outcome.value().rows ? std::move(*outcome.value().rows) : Rows{};
}

// A file name as a read-write URI, so that ATTACH of a missing file fails instead of
// creating an empty database.
std::string read_write_uri(const std::filesystem::path& file) {
    std::string out = "file:";
    for (unsigned char c : file.string()) {
        // These bytes have a meaning in a URI: "?" would start the options, "#" a fragment and "%"
        // an escape. "a#1.db" becomes "file:a%231.db?mode=rw".
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            out += fmt::format("%{:02X}", c);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "?mode=rw";
}

}  // namespace

Result<std::unique_ptr<detail::Connection>> connect(const std::filesystem::path& folder,
                                                    std::chrono::milliseconds time_limit) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, which the
    // server's threads then queue on; nothing here reads those statistics. The setting
    // only takes before SQLite initialises, so it is made once, before the first open.
    static const bool memory_statistics_off = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)memory_statistics_off;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        return Error{fmt::format("database folder {} does not exist", folder.string()), ""};
    }
    std::vector<std::pair<std::filesystem::path, FileIdentity>> files;
    for (const char* name : kDatabaseNames) {
        std::filesystem::path file = folder / (std::string(name) + ".db");
        auto id = identity(file);
        if (!id) return Error{fmt::format("database file {} does not exist", file.string()), ""};
        files.emplace_back(file, *id);
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                   SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Error error{raw ? sqlite3_errmsg(raw) : "cannot open SQLite", ""};
        sqlite3_close_v2(raw);
        return error;
    }
    auto close_on_failure = [&](std::string message) -> Error {
        sqlite3_close_v2(raw);
        return Error{std::move(message), ""};
    };
    sqlite3_extended_result_codes(raw, 1);
    // Until the connection's own handler takes over.
    sqlite3_busy_timeout(raw, static_cast<int>(std::min(limits::kSqliteBusyTimeout, time_limit).count()));
    if (register_functions(raw) != SQLITE_OK) return close_on_failure(sqlite3_errmsg(raw));
    for (std::size_t i = 0; i < files.size(); ++i) {
        sqlite3_stmt* attach = nullptr;
        std::string sql = fmt::format("ATTACH DATABASE ?1 AS {}", kDatabaseNames[i]);
        std::string uri = read_write_uri(files[i].first);
        rc = sqlite3_prepare_v2(raw, sql.c_str(), -1, &attach, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(attach, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        if (rc == SQLITE_OK) rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        std::string message = rc == SQLITE_OK ? "" : sqlite3_errmsg(raw);
        sqlite3_finalize(attach);
        if (rc != SQLITE_OK) {
            return close_on_failure(fmt::format("cannot open {}: {}", files[i].first.string(), message));
        }
    }
    // Per-connection settings; the journal mode is kept in the files and set again here
    // in case a file was made by other tools. The queries check that both are databases.
    // The empty main database's cache size is the memory a sort may use before it spills.
    std::string setup = fmt::format("PRAGMA automatic_index = OFF; PRAGMA temp_store = MEMORY; "
                                    "PRAGMA main.cache_size = -{};", limits::kSqliteSortKibibytes);
    for (const char* name : kDatabaseNames) {
        setup += fmt::format("PRAGMA {0}.journal_mode = WAL; PRAGMA {0}.synchronous = NORMAL; "
                             "SELECT count(*) FROM {0}.sqlite_schema;", name);
    }
    char* message = nullptr;
    rc = sqlite3_exec(raw, setup.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(raw);
        sqlite3_free(message);
        return close_on_failure(text);
    }
    // Widths as SQL Server counts them, in the database the site writes (the ERP's is read only).
    if (auto checked = install_width_checks(raw, {"CONFIG"}); !checked.ok()) {
        return close_on_failure("cannot set up the column width checks: " + checked.error().message);
    }
    return std::unique_ptr<detail::Connection>(std::make_unique<SqliteConnection>(raw, std::move(files), time_limit));
}

Result<void> run_script(detail::Connection& connection, std::string_view script) {
    // Callers hold the driver-neutral type, and script() exists only on this class, so a
    // connection of another driver gets an error.
    auto* sqlite = dynamic_cast<SqliteConnection*>(&connection);
    if (!sqlite) return Error{"not a SQLite connection", ""};
    return sqlite->script(script);
}

}  // namespace sql::sqlite
