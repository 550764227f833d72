// The embedded database: TARVODB.db and CONFIG.db in one folder, attached under those
// names on every connection, in WAL mode with a busy timeout.
#pragma once

#include "sql/connection.hpp"

#include <chrono>
#include <filesystem>
#include <memory>

namespace sql::sqlite {

inline constexpr const char* kDatabaseNames[] = {"TARVODB", "CONFIG"};

// Opens a connection; a missing folder or file, or a file that is no database, is an error.
// Each statement (its work and its waits for another connection's write lock) takes at
// most `time_limit`; the lock waits at most limits::kSqliteBusyTimeout as well.
Result<std::unique_ptr<detail::Connection>> connect(const std::filesystem::path& folder,
                                                    std::chrono::milliseconds time_limit);

// Runs a script of several statements on a connection made by connect().
Result<void> run_script(detail::Connection& connection, std::string_view script);

}  // namespace sql::sqlite
