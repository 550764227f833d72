// Test helper: a fresh embedded database pair per test, on every backend the machine can
// run, plus raw SQL for fixtures and faults.
//
//   sql::testing::Databases db;                    // empty TARVODB.db + CONFIG.db in a temp folder
//   db.run("INSERT INTO TARVODB.PROV VALUES ('13', 'ปทุมธานี')");
//   db.run("CREATE TRIGGER CONFIG.fail BEFORE INSERT ON NEWPXR_PN_TYPE "
//          "WHEN NEW.PNT_TYPE = 'X' BEGIN SELECT RAISE(ABORT, 'boom'); END");
//   db.run("DROP TABLE CONFIG.NEWPXR_PN_TYPE");
//   std::shared_ptr<sql::Pool> pool = db.pool();   // opened and pinged
//
// Database tests are written once and run on every backend:
//
//   class BranchTest : public ::testing::TestWithParam<sql::testing::Backend> {};
//   TEST_P(BranchTest, ...) { sql::testing::Databases db; auto pool = db.pool(GetParam()); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, BranchTest,
//                            ::testing::ValuesIn(sql::testing::available_backends()),
//                            sql::testing::backend_name);
//
// Failures to set up throw std::runtime_error with the database's text; GoogleTest reports
// them as a failed test.
#pragma once

#include "sql/config.hpp"
#include "sql/error.hpp"
#include "sql/pool.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sql::testing {

enum class Backend {
    Sqlite,      // the embedded database through the SQLite C API (what the site runs)
    OdbcSqlite,  // the same files through the ODBC driver code and the SQLite ODBC driver
};

// SQLite always; ODBC-over-SQLite when the "SQLite3" ODBC driver is installed.
std::vector<Backend> available_backends();
bool odbc_sqlite_available();
std::string backend_name(const ::testing::TestParamInfo<Backend>& info);

class Databases {
public:
    // A new folder under the system's temporary folder with both databases made from
    // schema/sqlite; removed with everything in it when the object goes.
    Databases();
    ~Databases();
    Databases(const Databases&) = delete;
    Databases& operator=(const Databases&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    Config config(Backend backend = Backend::Sqlite) const;
    // A pool on these databases, already pinged.
    std::shared_ptr<Pool> pool(Backend backend = Backend::Sqlite) const;

    // Runs SQLite SQL (any number of statements; tables named TARVODB.T or CONFIG.T; DDL
    // names the schema on the object: CREATE TRIGGER CONFIG.t ... ON T). Throws on failure.
    void run(std::string_view sql) const;
    Result<void> try_run(std::string_view sql) const;

private:
    std::filesystem::path folder_;
};

}  // namespace sql::testing
