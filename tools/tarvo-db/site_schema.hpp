// The site's database schemas (schema/sqlite and schema/sqlserver, embedded at build
// time): a fresh, empty embedded database pair, or the tables of a test SQL Server.
#pragma once

#include "sql/config.hpp"
#include "sql/error.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace site_schema {

extern const std::string_view kTarvodbSqlite;  // schema/sqlite/TARVODB.sql
extern const std::string_view kConfigSqlite;   // schema/sqlite/CONFIG.sql
extern const std::string_view kTarvodbSqlServer;  // schema/sqlserver/TARVODB.sql
extern const std::string_view kConfigSqlServer;   // schema/sqlserver/CONFIG.sql
// The tables added since the first release; safe to run again (an upgrade).
extern const std::string_view kConfigV2Sqlite;     // schema/sqlite/CONFIG_V2.sql
extern const std::string_view kConfigV2SqlServer;  // schema/sqlserver/CONFIG_V2.sql

// The time limit of the tools' statements (creating a database, writing thousands of demo
// rows, reading every picture's row): nobody waits on them as a visitor waits on a page,
// so the server's DB_QUERY_TIMEOUT is not theirs.
inline constexpr std::chrono::seconds kToolQueryTimeout{3600};

inline constexpr const char* kTarvodbFile = "TARVODB.db";
inline constexpr const char* kConfigFile = "CONFIG.db";

// Creates DIR (and its parents) when missing, then DIR/TARVODB.db and DIR/CONFIG.db with
// empty tables. Fails, changing nothing, when either file already exists.
sql::Result<void> create_databases(const std::filesystem::path& dir);

// Adds the tables of CONFIG_V2.sql that the embedded database in DIR lacks (a deployment
// made by an earlier version), and the columns of its tables that the existing ones lack
// (NULL in every row); changes nothing else.
sql::Result<void> upgrade_databases(const std::filesystem::path& dir);

// The tables a SQLite script creates ("CREATE TABLE IF NOT EXISTS CONFIG.T (" and one
// column a line, up to the line starting with ")"), with each column's definition as
// written, for adding the columns an older table lacks.
struct ScriptColumn {
    std::string name;
    std::string definition;  // "EQ_SPAM NVARCHAR(10) COLLATE RTRIM CHECK (length(EQ_SPAM) <= 10)"
};
struct ScriptTable {
    std::string name;
    std::vector<ScriptColumn> columns;
};
std::vector<ScriptTable> script_tables(std::string_view script);

// Runs schema/sqlserver on a SQL Server: creates TARVODB and CONFIG where missing and
// their tables. Fails at the first batch that fails (a table that exists already).
sql::Result<void> create_sqlserver_tables(const sql::Config& config);
// Runs schema/sqlserver/CONFIG_V2.sql there: the tables a CONFIG made earlier lacks.
sql::Result<void> upgrade_sqlserver_tables(const sql::Config& config);

// The batches of a T-SQL script: the text between lines that say only "GO".
std::vector<std::string> tsql_batches(std::string_view script);

}  // namespace site_schema
