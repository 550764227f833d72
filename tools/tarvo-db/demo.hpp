// `tarvo-db demo DIR --site SITE [--scale N] [--force]`: makes a fresh embedded database
// filled with a realistic demo data set and writes its pictures into the site folder.
// `tarvo-db demo --sqlserver --site SITE ...` writes the same data set into the tables of a
// SQL Server's TARVODB and CONFIG (made with schema/sqlserver), for a test server.
#pragma once

#include "demo/data_set.hpp"
#include "sql/config.hpp"
#include "sql/error.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo_db {

struct DemoOptions {
    std::filesystem::path dir;   // where TARVODB.db and CONFIG.db are made
    std::filesystem::path site;  // the site folder that receives the demo pictures; must exist
    int scale = 1;               // multiplies the catalogue: families, models and their stock
    bool force = false;          // replace databases that DIR already holds (SQL Server: the rows of the tables)
    // Set: the data set goes into this SQL Server's tables instead of a folder.
    std::optional<sql::Config> sqlserver = {};
};

struct DemoResult {
    std::string user;      // the demo login: an active employee
    std::string password;
    std::map<std::string, std::size_t> rows;  // rows written, by table ("TARVODB.PROV")
    std::size_t pictures_written = 0;
    std::size_t pictures_kept = 0;  // pictures the site already had (logos, the review picture)
};

// The demo data set for a day: the same scale and day give the same rows.
demo::DataSet build_demo_data(int scale, const demo::Moment& today);

// Builds the demo. Refuses (changing nothing) when DIR already holds a database, or the
// SQL Server's tables already hold rows, and `force` is not set, or when SITE is not a
// folder. Progress lines go to `progress`.
sql::Result<DemoResult> create_demo(const DemoOptions& options,
                                    const std::function<void(std::string_view)>& progress = {});

// The command: progress on standard error, the line "demo login: user=NAME password=PASS"
// on standard output. Returns the process exit status.
int run_demo(const DemoOptions& options);

}  // namespace tarvo_db
