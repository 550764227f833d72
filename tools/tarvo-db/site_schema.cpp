// Makes the embedded database pair from the embedded schema scripts.
#include "site_schema.hpp"

#include "sql/sqlite_files.hpp"

#include <fmt/format.h>

namespace site_schema {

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
    if (auto made = sql::create_sqlite_database(config, kConfigSqlite); !made.ok()) {
        std::filesystem::remove(tarvodb, ec);
        return made;
    }
    return {};
}

}  // namespace site_schema
