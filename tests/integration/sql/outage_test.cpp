// Start-up and outage behaviour: what ping reports when the database is not there, and how
// the pool recovers without a restart once it is back.
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Checks when a pool notices that its database is absent, moved or replaced. Opening a pool
// succeeds even with nothing behind it, so the start-up tests expect the failure from ping. The
// outage tests first run kCount to leave an idle connection in the pool, then change the files
// underneath it and run kCount again, where the number of rows tells which file answered.
const sql::Statement kCount{"test.count", "", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PN_TYPE"};

// A loopback port that was just free: bound, read back and closed again.
int closed_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Has to hold the size of the buffer before getsockname is called, which overwrites it with
    // the size used.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(Startup, PingOfAClosedSqlServerPortFailsWithoutThePassword) {
    sql::Config config;
    config.server = "127.0.0.1";
    config.port = closed_loopback_port();
    config.user = "web";
    config.password = "Very-Secret-Pw-42";
    auto pool = sql::Pool::open(config);
    // Open does not connect, so the closed port shows up in the ping below.
    ASSERT_TRUE(pool.ok()) << pool.error().message;
    EXPECT_EQ(pool.value()->dialect(), sql::Dialect::SqlServer);
    auto ping = pool.value()->ping();
    ASSERT_FALSE(ping.ok());
    EXPECT_FALSE(ping.error().message.empty());
    // SQLSTATE class 08 covers connection errors, which tells an unreachable server from a failed
    // statement.
    EXPECT_EQ(ping.error().sqlstate.substr(0, 2), "08") << ping.error().message;
    // Looks for the start of the password, so a message that holds a shortened form fails as well.
    EXPECT_EQ(ping.error().message.find("Very-Secret"), std::string::npos) << ping.error().message;
    EXPECT_EQ(pool.value()->description().find("Very-Secret"), std::string::npos);
    // A connection that failed to open must not be put back for reuse.
    EXPECT_EQ(pool.value()->stats().idle, 0u);
}

TEST(Startup, PingOfAMissingEmbeddedDatabaseFails) {
    sql::testing::Databases db;
    struct Case {
        const char* what;
        std::filesystem::path folder;
        const char* expected;
    };
    // Holds TARVODB.db alone, so the check has to name the second file of the pair.
    std::filesystem::path without_config = db.folder() / "half";
    std::filesystem::create_directory(without_config);
    std::filesystem::copy_file(db.folder() / "TARVODB.db", without_config / "TARVODB.db");
    std::filesystem::path not_a_database = db.folder() / "junk";
    std::filesystem::create_directory(not_a_database);
    // Both files must exist, or the ping would report a missing file before it looked at the
    // content. A SQLite file begins with a fixed 16-byte header, which this text does not match.
    for (const char* name : {"TARVODB.db", "CONFIG.db"}) {
        std::FILE* f = std::fopen((not_a_database / name).c_str(), "w");
        std::fputs("this is not a database file, just words that fill the header and more", f);
        std::fclose(f);
    }
    const Case cases[] = {
        {"a missing folder", db.folder() / "nowhere", "does not exist"},
        {"a missing CONFIG.db", without_config, "CONFIG.db does not exist"},
        {"files that are no databases", not_a_database, "not a database"},
    };
    for (const Case& c : cases) {
        sql::Config config = db.config();
        // For the embedded database the server setting is the folder that holds the two files.
        config.server = c.folder.string();
        auto pool = sql::Pool::open(config);
        ASSERT_TRUE(pool.ok()) << c.what;
        auto ping = pool.value()->ping();
        ASSERT_FALSE(ping.ok()) << c.what;
        EXPECT_NE(ping.error().message.find(c.expected), std::string::npos) << c.what << ": " << ping.error().message;
        // Limited to the half folder, since junk was given a CONFIG.db above; in half, one could
        // only have come from opening the pool or from the ping.
        EXPECT_FALSE(std::filesystem::exists(c.folder / "CONFIG.db") && c.folder == without_config)
            << "opening must not create a database file";
    }
}

TEST(Outage, ThePoolConnectsAgainOnceTheDatabaseIsBack) {
    sql::testing::Databases db;
    auto pool = db.pool();
    // Leaves an idle connection in the pool, without which the rename would test nothing but a
    // first connect.
    ASSERT_TRUE(pool->query(kCount).ok());

    std::filesystem::path away = db.folder().string() + "-away";
    // Open file handles survive a rename, so the old connection could still read its rows; the
    // pool has to notice that the path is gone.
    std::filesystem::rename(db.folder(), away);
    auto during = pool->query(kCount);
    EXPECT_FALSE(during.ok()) << "the idle connection on the moved files must not be used";
    EXPECT_EQ(pool->stats().idle, 0u);

    std::filesystem::rename(away, db.folder());
    auto after = pool->query(kCount);
    ASSERT_TRUE(after.ok()) << after.error().message;
    EXPECT_EQ(after.value()[0].integer(0), 0);
}

TEST(Outage, AReplacedDatabaseFileIsNotServedFromTheOldConnection) {
    sql::testing::Databases db;
    auto pool = db.pool();
    db.run("INSERT INTO CONFIG.NEWPXR_PN_TYPE VALUES ('A', 'old')");
    // One row in the old file against two in the new one makes the final count show which was
    // read.
    ASSERT_EQ(pool->query(kCount).value()[0].integer(0), 1);

    // Another pair made elsewhere and moved in place of the first.
    sql::testing::Databases fresh;
    fresh.run("INSERT INTO CONFIG.NEWPXR_PN_TYPE VALUES ('A', 'new'), ('B', 'new')");
    // The -wal and -shm files belong to the old database and must not be left beside the new one.
    // The main file has to go too, because copy_file refuses to overwrite; remove accepts names
    // that are not there.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(db.folder() / (std::string("CONFIG.db") + suffix));
    }
    std::filesystem::copy_file(fresh.folder() / "CONFIG.db", db.folder() / "CONFIG.db");
    auto rows = pool->query(kCount);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_EQ(rows.value()[0].integer(0), 2);
}

}  // namespace
