// The server process from the outside: settings, the database proof, the two start-up
// lines, the exit status, and serving once started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "http_client.hpp"
#include "support/sql_fixture.hpp"
#include "temp_dir.hpp"

extern char** environ;

using namespace testing_support;

namespace {

std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool port_open(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The server started with exactly the given environment, its output in files.
class Process {
public:
    Process(const std::map<std::string, std::string>& env, const std::filesystem::path& dir) : dir_(dir) {
        std::vector<std::string> entries;
        for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
        if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>(TARVO_SITE_BINARY), nullptr};
        if (posix_spawn(&pid_, TARVO_SITE_BINARY, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 when it is still running after the wait.
    int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    bool wait_for_stdout(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (out().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string out() const { return read_file(dir_ / "stdout"); }
    std::string err() const { return read_file(dir_ / "stderr"); }

private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

class StartupTest : public ::testing::Test {
protected:
    std::map<std::string, std::string> sqlite_env(const std::string& folder, std::uint16_t port) const {
        return {{"DB_DRIVER", "sqlite"},
                {"DB_SERVER", folder},
                {"SESSION_KEY", "startup-test-key"},
                {"LISTEN_ADDR", "127.0.0.1:" + std::to_string(port)}};
    }
    TempDir dir_;
};

TEST_F(StartupTest, AMissingSettingStopsTheServerNamingIt) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* named;
    } cases[] = {
        {{{"DB_DRIVER", "sqlite"}, {"SESSION_KEY", "k"}}, "DB_SERVER"},
        {{{"DB_DRIVER", "sqlite"}, {"DB_SERVER", "/tmp"}, {"SESSION_KEY", ""}}, "SESSION_KEY"},
        {{{"DB_SERVER", "db.example"}, {"SESSION_KEY", "k"}, {"DB_PASSWORD", "pw"}}, "DB_USER"},
        {{{"DB_SERVER", "db.example"}, {"SESSION_KEY", "k"}, {"DB_USER", "sa"}}, "DB_PASSWORD"},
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
                    {"SESSION_KEY", "k"},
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
