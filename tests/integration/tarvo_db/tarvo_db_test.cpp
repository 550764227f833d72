// The tarvo-db program: init makes a usable, empty database pair from anywhere and never
// overwrites one; demo's command line is checked.
#include "sql/pool.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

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

// A backup taken while a writer keeps writing is a consistent, usable database pair.
TEST(TarvoDb, BackupCopiesBothDatabasesWhileTheyAreWritten) {
    TempFolder temp;
    ASSERT_EQ(tarvo_db("init db", temp.path), 0);
    sql::Config config;
    config.driver = "sqlite";
    config.server = (temp.path / "db").string();
    auto pool = sql::Pool::open(config).value();
    const char* insert = "INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES ('T', 'ข่าว')";
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(pool->exec(insert, insert).ok());
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        while (writing) (void)pool->exec(insert, insert);
    });
    const int status = tarvo_db("backup db copy", temp.path);
    writing = false;
    writer.join();
    ASSERT_EQ(status, 0);

    config.server = (temp.path / "copy").string();
    auto copy = sql::Pool::open(config).value();
    const char* count = "SELECT COUNT(*), (SELECT COUNT(*) FROM TARVODB.sqlite_schema) FROM CONFIG.NEWPXR_PN_TYPE";
    auto rows = copy->query(count, count);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_GE(rows.value()[0].integer(0), 50);
    EXPECT_GT(rows.value()[0].integer(1), 0);
    EXPECT_EQ(tarvo_db("backup db copy", temp.path), 1) << "a backup must not overwrite another";
    EXPECT_EQ(tarvo_db("backup missing other", temp.path), 1);
}

TEST(TarvoDb, RejectsBadCommandLines) {
    TempFolder temp;
    for (const char* args : {"", "init", "init a b", "frobnicate x", "demo db", "demo db --site", "demo db --site s --scale 0",
                             "demo db --site s --scale x", "backup", "backup db"}) {
        EXPECT_EQ(tarvo_db(args, temp.path), 64) << args;
    }
}

}  // namespace
