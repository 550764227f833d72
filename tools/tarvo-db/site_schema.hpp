// The site's embedded database schema (schema/sqlite, embedded at build time) and the
// making of a fresh, empty database pair from it.
#pragma once

#include "sql/error.hpp"

#include <filesystem>
#include <string_view>

namespace site_schema {

extern const std::string_view kTarvodbSqlite;  // schema/sqlite/TARVODB.sql
extern const std::string_view kConfigSqlite;   // schema/sqlite/CONFIG.sql

inline constexpr const char* kTarvodbFile = "TARVODB.db";
inline constexpr const char* kConfigFile = "CONFIG.db";

// Creates DIR (and its parents) when missing, then DIR/TARVODB.db and DIR/CONFIG.db with
// empty tables. Fails, changing nothing, when either file already exists.
sql::Result<void> create_databases(const std::filesystem::path& dir);

}  // namespace site_schema
