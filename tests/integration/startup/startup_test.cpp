// The server process from the outside: settings, the database proof, the two start-up
// lines, the exit status, and serving once started.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "child_process.hpp"
#include "http_client.hpp"
#include "support/sql_fixture.hpp"
#include "temp_dir.hpp"

using namespace testing_support;

namespace {

// The server started with exactly the given environment.
class Process : public ChildProcess {
public:
    Process(const std::map<std::string, std::string>& env, const std::filesystem::path& dir)
        : ChildProcess(TARVO_SITE_BINARY, env, dir) {}
};

class StartupTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> sqlite_env(const std::string& folder, std::uint16_t port) const {
        return {{"DB_DRIVER", "sqlite"},
                {"DB_SERVER", folder},
                {"SESSION_KEY", "startup-test-key-0123456789abcdefghij"},
                {"LISTEN_ADDR", "127.0.0.1:" + std::to_string(port)}};
    }
    TempDir dir_;
};

TEST_F(StartupTest, AMissingSettingStopsTheServerNamingIt) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* named;
    } cases[] = {
        {{{"DB_DRIVER", "sqlite"}, {"SESSION_KEY", "k-0123456789abcdefghij0123456789abc"}}, "DB_SERVER"},
        {{{"DB_DRIVER", "sqlite"}, {"DB_SERVER", "/tmp"}, {"SESSION_KEY", ""}}, "SESSION_KEY"},
        {{{"DB_SERVER", "db.example"}, {"SESSION_KEY", "k-0123456789abcdefghij0123456789abc"}, {"DB_PASSWORD", "pw"}}, "DB_USER"},
        {{{"DB_SERVER", "db.example"}, {"SESSION_KEY", "k-0123456789abcdefghij0123456789abc"}, {"DB_USER", "sa"}}, "DB_PASSWORD"},
    };
    for (const auto& c : cases) {
        Process p(c.env, dir_.path());
        EXPECT_EQ(p.wait_exit(), 1) << c.named;
        EXPECT_EQ(p.out(), "") << c.named;
        EXPECT_NE(p.err().find(c.named), std::string::npos) << p.err();
    }
}

TEST_F(StartupTest, AnUnreachableDatabaseEndsTheProcessBeforeItListens) {
    std::uint16_t port = free_port();
    Process sqlite(sqlite_env((dir_.path() / "no-such-folder").string(), port), dir_.path());
    EXPECT_EQ(sqlite.wait_exit(), 1);
    EXPECT_EQ(sqlite.out(), "");
    EXPECT_NE(sqlite.err().find("Cannot connect to database: "), std::string::npos) << sqlite.err();
    EXPECT_FALSE(port_open(port));

    // A real SQL Server attempt (FreeTDS) against a closed port; the password stays secret.
    std::uint16_t closed = free_port();
    Process server({{"DB_SERVER", "127.0.0.1"},
                    {"DB_PORT", std::to_string(closed)},
                    {"DB_USER", "sa"},
                    {"DB_PASSWORD", "Very$ecretPw1"},
                    {"SESSION_KEY", "k-0123456789abcdefghij0123456789abc"},
                    {"LISTEN_ADDR", "127.0.0.1:" + std::to_string(port)}},
                   dir_.path());
    EXPECT_EQ(server.wait_exit(std::chrono::seconds(60)), 1);
    EXPECT_EQ(server.out(), "");
    EXPECT_NE(server.err().find("Cannot connect to database: "), std::string::npos) << server.err();
    EXPECT_EQ(server.err().find("Very$ecretPw1"), std::string::npos);
}

TEST_F(StartupTest, ServesAfterTheTwoLinesAndFailsWhenThePortIsTaken) {
    sql::testing::Databases db;
    std::uint16_t port = free_port();
    Process first(sqlite_env(db.folder().string(), port), dir_.path());
    ASSERT_TRUE(first.wait_for_stdout("Server running")) << first.err();
    EXPECT_EQ(first.out(),
              "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" + std::to_string(port) +
                  "\n");
    Reply r = Client(port).get("/api/branches");
    EXPECT_EQ(r.status, 400);

    TempDir other;
    Process second(sqlite_env(db.folder().string(), port), other.path());
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_EQ(second.out(),
              "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" + std::to_string(port) +
                  "\n");
    EXPECT_NE(second.err().find("already in use"), std::string::npos) << second.err();
}

}  // namespace
