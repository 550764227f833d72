// The TEMP triggers that make the embedded database refuse what SQL Server refuses as too
// long (width_checks.hpp).
#include "sql/sqlite/width_checks.hpp"

#include "sql/statement.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <map>
#include <vector>

namespace sql::sqlite {
namespace {

// Doubles each quote inside the name, as SQL asks, so a"b becomes "a""b" and stays one identifier.
std::string quoted_name(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

// The same for a string literal, with single quotes: it's becomes 'it''s'.
std::string quoted_text(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out + "'";
}

// NULL gives NULL, so in the trigger NULL > width is not true and a NULL value passes the width
// test.
void utf16_units_function(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const unsigned char* data = sqlite3_value_text(argv[0]);
    // The byte count is asked for after sqlite3_value_text, which may convert the value to UTF-8;
    // asked first, it could count another form.
    const std::string_view value(reinterpret_cast<const char*>(data), data ? sqlite3_value_bytes(argv[0]) : 0);
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(::text::utf16_units(value)));
}

// A column with a limit; width is in UTF-16 units, not in bytes or characters.
struct Column {
    std::string name;
    std::size_t width;
};

// One trigger: a CASE that raises the error of the first column found too long.
std::string trigger(std::string_view database, std::string_view table, const std::vector<Column>& columns,
                    bool update) {
    std::string cases;
    for (const Column& column : columns) {
        // IS NOT treats NULL as a plain value, so a change from NULL to a text is still checked;
        // with <> the test would give NULL and skip it.
        const std::string value = "NEW." + quoted_name(column.name);
        // An update that leaves a column as it was is not refused for what it already held.
        const std::string changed = update ? value + " IS NOT OLD." + quoted_name(column.name) + " AND " : "";
        // For width 3, "ab😀" counts 2 + 2 = 4 units, and 4 > 3 aborts the statement, though
        // length() gives 3. The error text holds single quotes of its own, so it must pass through
        // quoted_text.
        cases += fmt::format(" WHEN {}utf16_units({}) > {} THEN RAISE(ABORT, {})", changed, value, column.width,
                             quoted_text(truncation_error(database, table, column.name)));
    }
    const char* event = update ? "update" : "insert";
    // The name carries database, table and event because all these triggers share the one temp
    // schema, where two equal names would clash.
    return fmt::format("CREATE TEMP TRIGGER {} BEFORE {} ON {}.{} BEGIN SELECT CASE{} END; END;\n",
                       quoted_name(fmt::format("tarvo_width_{}_{}_{}", database, table, event)),
                       update ? "UPDATE" : "INSERT", quoted_name(database), quoted_name(table), cases);
}

}  // namespace

std::string truncation_error(std::string_view database, std::string_view table, std::string_view column) {
    return fmt::format("{} in table '{}.dbo.{}', column '{}'.", kTruncationErrorStart, database, table, column);
}

// The function and the TEMP triggers belong to this one connection, so each new connection needs
// its own call.
Result<void> install_width_checks(sqlite3* db, std::initializer_list<const char*> databases) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(db, "utf16_units", 1, kFlags, nullptr, utf16_units_function, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
        return Error{sqlite3_errmsg(db), ""};
    }
    std::string script;
    for (const char* database : databases) {
        const std::string columns_sql = fmt::format(
            "SELECT m.name, c.name, c.type FROM {0}.sqlite_schema AS m, pragma_table_info(m.name, {1}) AS c "
            "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%' ORDER BY m.name, c.cid",
            quoted_name(database), quoted_text(database));
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, columns_sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            return Error{sqlite3_errmsg(db), ""};
        }
        // A table enters the map only with its first limited column, so trigger() never gets an
        // empty list, which would make a CASE without WHEN, a syntax error.
        std::map<std::string, std::vector<Column>> tables;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* t = sqlite3_column_text(statement, i);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            if (auto width = national_text_width(text(2))) tables[text(0)].push_back({text(1), *width});
        }
        // Copied before the finalize, since a later SQLite call may overwrite the connection's
        // error text.
        std::string message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        if (!message.empty()) return Error{message, ""};
        for (const auto& [table, columns] : tables) {
            script += trigger(database, table, columns, false);
            script += trigger(database, table, columns, true);
        }
    }
    if (script.empty()) return {};
    char* message = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        Error error{message ? message : sqlite3_errmsg(db), ""};
        // sqlite3_exec allocates the message, so it is released with SQLite's own free, which
        // accepts null.
        sqlite3_free(message);
        return error;
    }
    return {};
}

}  // namespace sql::sqlite
