// The tarvo-db program: init makes a usable, empty database pair from anywhere and never
// overwrites one; demo's command line is checked.
#include "sql/pool.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

namespace {

struct TempFolder {
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-db-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Runs tarvo-db from another working folder; returns its exit status.
int tarvo_db(const std::string& args, const std::filesystem::path& cwd) {
    std::string command = "cd '" + cwd.string() + "' && '" TARVO_DB_PROGRAM "' " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TarvoDb, InitMakesAnEmptyDatabasePairThePoolCanUse) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init var/db", temp.path), 0);
    std::filesystem::path dir = temp.path / "var" / "db";
    EXPECT_TRUE(std::filesystem::exists(dir / "TARVODB.db"));
    EXPECT_TRUE(std::filesystem::exists(dir / "CONFIG.db"));

    sql::Config config;
    config.driver = "sqlite";
    config.server = dir.string();
    auto pool = sql::Pool::open(config);
    ASSERT_TRUE(pool.ok());
    const char* tables = "SELECT (SELECT COUNT(*) FROM TARVODB.sqlite_schema WHERE type = 'table'), "
                         "(SELECT COUNT(*) FROM CONFIG.sqlite_schema WHERE type = 'table' AND name LIKE 'NEWPXR%'), "
                         "(SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS)";
    auto rows = pool.value()->query(tables, tables);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_EQ(rows.value()[0].integer(0), 7);
    EXPECT_EQ(rows.value()[0].integer(1), 7);
    EXPECT_EQ(rows.value()[0].integer(2), 0);
    const char* mode = "PRAGMA CONFIG.journal_mode";
    EXPECT_EQ(pool.value()->query(mode, mode).value()[0].text(0), "wal");
}

TEST(TarvoDb, InitRefusesToOverwrite) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    auto before = std::filesystem::last_write_time(temp.path / "db" / "CONFIG.db");
    EXPECT_EQ(tarvo_db("init db", temp.path), 1);
    EXPECT_EQ(std::filesystem::last_write_time(temp.path / "db" / "CONFIG.db"), before);
}

TEST(TarvoDb, RejectsBadCommandLines) {
    TempFolder temp;
    for (const char* args : {"", "init", "init a b", "frobnicate x", "demo db", "demo db --site", "demo db --site s --scale 0",
                             "demo db --site s --scale x"}) {
        EXPECT_EQ(tarvo_db(args, temp.path), 64) << args;
    }
}

}  // namespace
