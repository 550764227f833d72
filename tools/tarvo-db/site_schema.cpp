// Makes the embedded database pair from the embedded schema scripts.
#include "site_schema.hpp"

#include "sql/pool.hpp"
#include "sql/sqlite_files.hpp"

#include <fmt/format.h>

#include <set>

namespace site_schema {

// Makes both files or reports an error. Either file existing is enough to refuse, and this is
// checked before anything is created, so the clean-up further down can only delete files made by
// this call.
sql::Result<void> create_databases(const std::filesystem::path& dir) {
    std::error_code ec;
    const std::filesystem::path tarvodb = dir / kTarvodbFile;
    const std::filesystem::path config = dir / kConfigFile;
    for (const auto& file : {tarvodb, config}) {
        if (std::filesystem::exists(file, ec)) {
            return sql::Error{fmt::format("{} already exists; remove it first to start afresh", file.string()), ""};
        }
    }
    std::filesystem::create_directories(dir, ec);
    if (ec) return sql::Error{fmt::format("cannot create folder {}: {}", dir.string(), ec.message()), ""};
    if (auto made = sql::create_sqlite_database(tarvodb, kTarvodbSqlite); !made.ok()) return made;
    auto made = sql::create_sqlite_database(config, kConfigSqlite);
    // This script runs against the folder, not one file, because its statements name their tables
    // with the CONFIG prefix.
    if (made.ok()) made = sql::run_sqlite_script(dir, kConfigV2Sqlite);
    // A half-made pair would make the next attempt stop at the existence check above, so both
    // files go. `ec` is ignored here to keep the original error as the result.
    if (!made.ok()) {
        std::filesystem::remove(tarvodb, ec);
        std::filesystem::remove(config, ec);
    }
    return made;
}

// Reads the tables and columns out of a script by its layout, not by parsing SQL. It needs each
// CREATE line and closing ")" to start at the left edge and each column to have its own indented
// line.
std::vector<ScriptTable> script_tables(std::string_view script) {
    constexpr std::string_view kCreate = "CREATE TABLE IF NOT EXISTS CONFIG.";
    std::vector<ScriptTable> tables;
    ScriptTable* open = nullptr;
    while (!script.empty()) {
        const std::size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        // The last line may lack a line break; the rest of the script then becomes empty and the
        // loop ends.
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.starts_with(kCreate)) {
            line.remove_prefix(kCreate.size());
            tables.push_back({std::string(line.substr(0, line.find(' '))), {}});
            // The pointer into the vector stays usable because the next push_back, which may move
            // the elements, is followed at once by a new assignment.
            open = &tables.back();
        } else if (line.starts_with(")")) {
            open = nullptr;
        } else if (open && line.starts_with(" ")) {
            const std::size_t first = line.find_first_not_of(' ');
            std::string_view definition = line.substr(first);
            // Only the comma at the end goes, since the definition is reused in ALTER TABLE. "
            // NOTE DECIMAL(10,2)," becomes the name NOTE and the definition "NOTE DECIMAL(10,2)".
            if (definition.ends_with(',')) definition.remove_suffix(1);
            const std::string_view name = definition.substr(0, definition.find(' '));
            if (!name.empty()) open->columns.push_back({std::string(name), std::string(definition)});
        }
    }
    return tables;
}

sql::Result<void> upgrade_databases(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::exists(dir / kConfigFile, ec)) {
        return sql::Error{fmt::format("{} does not exist", (dir / kConfigFile).string()), ""};
    }
    // The columns a table of an earlier version lacks, before the script's indexes name them.
    sql::Config config;
    config.driver = sql::kDriverSqlite;
    config.server = dir.string();
    auto pool = sql::Pool::open(config);
    if (!pool.ok()) return pool.error();
    std::string additions;
    for (const ScriptTable& table : script_tables(kConfigV2Sqlite)) {
        const std::string info = fmt::format("SELECT name FROM pragma_table_info('{}', 'CONFIG')", table.name);
        auto rows = pool.value()->query(info, info);
        if (!rows.ok()) return rows.error();
        if (rows.value().empty()) continue;  // a new table: the script makes it whole
        std::set<std::string> present;
        for (const sql::Row& row : rows.value()) present.insert(row.text(0));
        for (const ScriptColumn& column : table.columns) {
            if (!present.contains(column.name)) {
                // Statements are collected while the tables are being inspected and run
                // afterwards. If a table holds A and the script lists A and B, one statement
                // adding B results.
                additions += fmt::format("ALTER TABLE CONFIG.{} ADD COLUMN {};\n", table.name, column.definition);
            }
        }
    }
    // Lets go of the pool before the scripts work on the same files.
    pool.value().reset();
    if (!additions.empty()) {
        if (auto added = sql::run_sqlite_script(dir, additions); !added.ok()) return added;
    }
    // Tables already present are skipped by IF NOT EXISTS. On a second run no column is missing,
    // so this is the only script that runs.
    return sql::run_sqlite_script(dir, kConfigV2Sqlite);
}

// Splits at GO lines, which client tools understand but the server does not accept as T-SQL.
std::vector<std::string> tsql_batches(std::string_view script) {
    // Starting with one empty batch means back() is valid from the first line on.
    std::vector<std::string> batches(1);
    while (!script.empty()) {
        std::size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        std::string_view bare = line;
        while (!bare.empty() && (bare.back() == '\r' || bare.back() == ' ' || bare.back() == '\t')) bare.remove_suffix(1);
        while (!bare.empty() && (bare.front() == ' ' || bare.front() == '\t')) bare.remove_prefix(1);
        if (bare == "GO" || bare == "go") {
            batches.emplace_back();
        } else {
            // Appends the untrimmed line, so indentation inside a multi-line string literal
            // survives.
            batches.back().append(line).push_back('\n');
        }
    }
    // A GO at the very end, or two in a row, leaves a batch of blanks, which is dropped here.
    std::erase_if(batches, [](const std::string& b) { return b.find_first_not_of(" \t\r\n") == std::string::npos; });
    return batches;
}

namespace {

sql::Result<void> run_sqlserver_scripts(const sql::Config& settings, std::initializer_list<std::string_view> scripts) {
    // The login's own database may be one that the scripts are about to create.
    sql::Config config = settings;
    config.database = "master";
    auto pool = sql::Pool::open(config);
    if (!pool.ok()) return pool.error();
    // One thread, one connection: the scripts' "USE" holds for the batches after it.
    for (std::string_view script : scripts) {
        for (const std::string& batch : tsql_batches(script)) {
            auto done = pool.value()->exec(batch, batch);
            // Stops at the first failing batch; the ones before it have already run. The first 80
            // characters identify the batch, and substr copes with shorter ones.
            if (!done.ok()) return sql::Error{fmt::format("{} (in: {})", done.error().message, batch.substr(0, 80)), ""};
        }
    }
    return {};
}

}  // namespace

// The scripts run in the order listed. The last one is also what upgrade_sqlserver_tables runs by
// itself.
sql::Result<void> create_sqlserver_tables(const sql::Config& settings) {
    return run_sqlserver_scripts(settings, {kTarvodbSqlServer, kConfigSqlServer, kConfigV2SqlServer});
}

sql::Result<void> upgrade_sqlserver_tables(const sql::Config& settings) {
    return run_sqlserver_scripts(settings, {kConfigV2SqlServer});
}

}  // namespace site_schema
