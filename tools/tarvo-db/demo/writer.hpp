// Writing the demo data set: its tables into the embedded database or a SQL Server
// (through lib/sql), its pictures into the site folder.
#pragma once

#include "data_set.hpp"
#include "sql/error.hpp"
#include "sql/pool.hpp"

#include <filesystem>

namespace demo {

// Inserts every row, all tables in one transaction. A table that already holds rows is
// refused, or emptied first when `replace` is set.
sql::Result<void> write_tables(sql::Pool& pool, const std::deque<Table>& tables, bool replace);

struct PictureReport {
    std::size_t written = 0;  // files written
    std::size_t kept = 0;     // files a deployment already had, left as they were
    std::size_t drawn = 0;    // distinct pictures drawn for them
};

// Draws each distinct design once (on every core) and writes it under every name that
// shows it: WebP for names ending in ".webp", PNG otherwise.
sql::Result<PictureReport> write_pictures(const std::filesystem::path& site, const std::vector<PictureOrder>& orders);

}  // namespace demo
