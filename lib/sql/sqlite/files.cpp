// Creating embedded database files and running scripts on them.
#include "sql/sqlite_files.hpp"

#include "sql/sqlite/functions.hpp"
#include "sql/sqlite/sqlite_connection.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <string>

namespace sql {

Result<void> create_sqlite_database(const std::filesystem::path& file, std::string_view script) {
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return Error{fmt::format("{} already exists", file.string()), ""};
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // One transaction for the whole script: one sync instead of one per table.
    std::string text = "BEGIN;\n" + std::string(script) + "\n;COMMIT; PRAGMA journal_mode = WAL;";
    char* message = nullptr;
    if (rc == SQLITE_OK) {
        sqlite::register_functions(db);
        rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
    }
    std::string error = rc == SQLITE_OK ? "" : message ? message : db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_free(message);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        std::filesystem::remove(file, ec);
        return Error{fmt::format("cannot create {}: {}", file.string(), error), ""};
    }
    return {};
}

Result<void> run_sqlite_script(const std::filesystem::path& folder, std::string_view script) {
    auto connection = sqlite::connect(folder);
    if (!connection.ok()) return connection.error();
    return sqlite::run_script(*connection.value(), script);
}

}  // namespace sql
