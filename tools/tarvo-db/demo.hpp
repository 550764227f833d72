// `tarvo-db demo DIR --site SITE [--scale N] [--force]`: makes a fresh embedded database
// filled with a realistic demo data set and writes its pictures into the site folder.
#pragma once

#include "sql/error.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tarvo_db {

struct DemoOptions {
    std::filesystem::path dir;   // where TARVODB.db and CONFIG.db are made
    std::filesystem::path site;  // the site folder that receives the demo pictures; must exist
    int scale = 1;               // multiplies the catalogue: families, models and their stock
    bool force = false;          // replace databases that DIR already holds
};

struct DemoResult {
    std::string user;      // the demo login: an active employee
    std::string password;
    std::map<std::string, std::size_t> rows;  // rows written, by table ("TARVODB.PROV")
    std::size_t pictures_written = 0;
    std::size_t pictures_kept = 0;  // pictures the site already had (logos, the review picture)
};

// Builds the demo. Refuses (changing nothing) when DIR already holds a database and
// `force` is not set, or when SITE is not a folder. Progress lines go to `progress`.
sql::Result<DemoResult> create_demo(const DemoOptions& options,
                                    const std::function<void(std::string_view)>& progress = {});

// The command: progress on standard error, the line "demo login: user=NAME password=PASS"
// on standard output. Returns the process exit status.
int run_demo(const DemoOptions& options);

}  // namespace tarvo_db
