// Making and scripting embedded database files, for tools and tests (the site itself
// creates no table).
#pragma once

#include "sql/error.hpp"

#include <filesystem>
#include <string_view>

namespace sql {

// Creates a new SQLite database file, which must not exist yet, runs the script in it and
// switches it to WAL mode. On failure the half-made file is removed.
Result<void> create_sqlite_database(const std::filesystem::path& file, std::string_view script);

// Runs a script of any number of statements on a connection of the embedded database in
// `folder`, set up like the pool's (TARVODB and CONFIG attached, to_int and friends).
Result<void> run_sqlite_script(const std::filesystem::path& folder, std::string_view script);

// Copies a live SQLite database file into `target` (which must not exist yet) with
// SQLite's online backup: a consistent copy while the server keeps reading and writing,
// in steps so that writers wait only briefly. The copy is an ordinary database file.
Result<void> backup_sqlite_database(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace sql
