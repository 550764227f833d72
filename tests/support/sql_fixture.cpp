// Fresh embedded databases for tests, on each backend.
#include "support/sql_fixture.hpp"

#include "site_schema.hpp"
#include "sql/sqlite_files.hpp"

#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>

#include <stdexcept>

namespace sql::testing {

// Asks the ODBC driver manager for its installed drivers once per program; later calls return the
// stored answer.
bool odbc_sqlite_available() {
    static const bool available = [] {
        SQLHENV env = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        bool found = false;
        SQLCHAR name[256];
        SQLCHAR attributes[1024];
        SQLSMALLINT name_length = 0, attributes_length = 0;
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        // SQLDrivers gives one driver per call and SQL_NO_DATA after the last one, which
        // SQL_SUCCEEDED counts as false, so the loop ends there.
        while (SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &name_length, attributes,
                                        sizeof attributes, &attributes_length))) {
            // The name must match exactly, letter case included. An earlier match is kept while
            // the list runs to its end.
            found = found || std::string_view(reinterpret_cast<const char*>(name)) == "SQLite3";
            direction = SQL_FETCH_NEXT;
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return found;
    }();
    return available;
}

std::vector<Backend> available_backends() {
    std::vector<Backend> backends{Backend::Sqlite};
    if (odbc_sqlite_available()) backends.push_back(Backend::OdbcSqlite);
    return backends;
}

// GoogleTest appends this to the test name, so it must be unique per backend and made of plain
// letters or digits.
std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "OdbcSqlite";
}

Databases::Databases() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-sql-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so afterwards the string holds the name of
    // the folder it made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    auto made = site_schema::create_databases(folder_);
    if (!made.ok()) throw std::runtime_error(made.error().message);
}

Databases::~Databases() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

Config Databases::config(Backend backend) const {
    Config config;
    // For both backends the server setting is the folder that holds the database files.
    config.server = folder_.string();
    if (backend == Backend::Sqlite) {
        config.driver = kDriverSqlite;
    } else {
        config.driver = kDriverOdbcSqlite;
        config.odbc_driver = "SQLite3";
        config.sqlite_extension = TARVO_SQLITE_EXTENSION_PATH;
    }
    return config;
}

std::shared_ptr<Pool> Databases::pool(Backend backend) const {
    auto pool = Pool::open(config(backend));
    if (!pool.ok()) throw std::runtime_error(pool.error().message);
    // The ping makes an unusable database fail here, with its own message, instead of in the
    // test's first query.
    if (auto ping = pool.value()->ping(); !ping.ok()) throw std::runtime_error(ping.error().message);
    return pool.value();
}

// Hands the error back, for tests that expect the SQL to fail; run() turns it into an exception.
Result<void> Databases::try_run(std::string_view sql) const { return run_sqlite_script(folder_, sql); }

void Databases::run(std::string_view sql) const {
    if (auto done = try_run(sql); !done.ok()) {
        throw std::runtime_error("fixture SQL failed: " + done.error().message);
    }
}

}  // namespace sql::testing
