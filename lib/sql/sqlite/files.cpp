// Creating embedded database files and running scripts on them.
#include "sql/sqlite_files.hpp"

#include "sql/limits.hpp"
#include "sql/sqlite/functions.hpp"
#include "sql/sqlite/sqlite_connection.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <string>

namespace sql {

Result<void> create_sqlite_database(const std::filesystem::path& file, std::string_view script) {
    std::error_code ec;
    // An existing file is refused up front, which is also why the cleanup after a failure may
    // delete the file: it was not there before.
    if (std::filesystem::exists(file, ec)) return Error{fmt::format("{} already exists", file.string()), ""};
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // One transaction for the whole script: one sync instead of one per table.
    std::string text = "BEGIN;\n" + std::string(script) + "\n;COMMIT; PRAGMA journal_mode = WAL;";
    char* message = nullptr;
    if (rc == SQLITE_OK) {
        // Registered before the script runs, so that its statements can use the to_* functions and
        // the THAI collation.
        sqlite::register_functions(db);
        // sqlite3_exec stops at the first failing statement, so COMMIT is not reached after an
        // error and closing the handle discards the open transaction. The journal mode is switched
        // after COMMIT because SQLite cannot change into WAL inside a transaction.
        rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
    }
    // The text is copied here because both the message and the handle's own error text are gone
    // after the next two calls.
    std::string error = rc == SQLITE_OK ? "" : message ? message : db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_free(message);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        std::filesystem::remove(file, ec);
        return Error{fmt::format("cannot create {}: {}", file.string(), error), ""};
    }
    return {};
}

Result<void> backup_sqlite_database(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::exists(source, ec)) return Error{fmt::format("{} does not exist", source.string()), ""};
    if (std::filesystem::exists(target, ec)) return Error{fmt::format("{} already exists", target.string()), ""};
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string error;
    if (rc == SQLITE_OK) {
        // Lets a step wait for a lock on the source before it reports SQLITE_BUSY.
        sqlite3_busy_timeout(from, static_cast<int>(limits::kSqliteBusyTimeout.count()));
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            error = sqlite3_errmsg(to);
        } else {
            // A hundred pages a step; between steps the server's writers go on. A write
            // during the backup makes it start over from where the source changed.
            do {
                // SQLITE_OK means pages remain and SQLITE_DONE that the copy is complete. Busy and
                // locked are temporary, so the step is tried again after a 20 ms pause; any other
                // code ends the loop as a failure.
                rc = sqlite3_backup_step(backup, 100);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) error = sqlite3_errstr(rc);
        }
    } else {
        error = (to ? sqlite3_errmsg(to) : from ? sqlite3_errmsg(from) : "cannot open");
    }
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    // The error text decides, not rc: when sqlite3_backup_init fails, rc still holds SQLITE_OK
    // from the opens. A partial target is removed so that it cannot be taken for a finished
    // backup.
    if (!error.empty()) {
        std::filesystem::remove(target, ec);
        return Error{fmt::format("cannot back up {}: {}", source.string(), error), ""};
    }
    return {};
}

Result<void> run_sqlite_script(const std::filesystem::path& folder, std::string_view script) {
    // Scripts run without a time limit of their own (run_script lifts it).
    auto connection = sqlite::connect(folder, limits::kSqliteBusyTimeout);
    if (!connection.ok()) return connection.error();
    return sqlite::run_script(*connection.value(), script);
}

}  // namespace sql
