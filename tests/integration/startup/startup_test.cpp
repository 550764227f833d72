// The server process from the outside: settings, the database proof, the two start-up
// lines, the exit status, and serving once started.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "http_client.hpp"
#include "support/sql_fixture.hpp"
#include "temp_dir.hpp"

using namespace testing_support;

namespace {

// The server started with exactly the given environment.
class Process : public ChildProcess {
public:
    // The binary is run directly with no arguments; the restart test uses ChildProcess itself
    // instead, because it has to go through a shell.
    Process(const std::map<std::string, std::string>& env, const std::filesystem::path& dir)
        : ChildProcess(TARVO_SITE_BINARY, env, dir) {}
};

// Fixture for tests that run the real binary and judge it by its exit status, stdout, stderr and
// HTTP replies.
class StartupTest : public ::testing::Test {
protected:
    // The settings a SQLite server starts with; tests overwrite or erase single entries. It leaves
    // out SITE_ORIGIN and TRUSTED_PROXIES, which the warnings test relies on, and does not check
    // that the folder exists, so a missing one can be passed on purpose.
    std::map<std::string, std::string> sqlite_env(const std::string& folder, std::uint16_t port) const {
        return {{"DB_DRIVER", "sqlite"},
                {"DB_SERVER", folder},
                {"SESSION_KEY", "startup-test-key-0123456789abcdefghij"},
                {"LISTEN_ADDR", "127.0.0.1:" + std::to_string(port)}};
    }
    TempDir dir_;
};

TEST_F(StartupTest, AMissingSettingStopsTheServerNamingIt) {
    // Each environment lacks one required setting or has it empty, and named is the text stderr
    // must contain. The last two cases set no DB_DRIVER and are still asked for a user and a
    // password: without a driver the server expects SQL Server.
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
        // Empty stdout shows the process stopped before it reported a database connection.
        EXPECT_EQ(p.out(), "") << c.named;
        EXPECT_NE(p.err().find(c.named), std::string::npos) << p.err();
    }
}

// The deployed key is 23 bytes long: a site upgraded in place must start with it.
TEST_F(StartupTest, TheDeployedTwentyThreeByteSessionKeyStartsTheServerAndFifteenBytesAreRefused) {
    sql::testing::Databases db;
    std::uint16_t port = free_port();
    auto env = sqlite_env(db.folder().string(), port);
    env["SESSION_KEY"] = "the-deployed-23-byte-k!";
    Process deployed(env, dir_.path());
    ASSERT_TRUE(deployed.wait_for_stdout("Server running")) << deployed.err();
    EXPECT_EQ(Client(port).get("/healthz").status, 200);

    env["SESSION_KEY"] = "fifteen-bytes!!";
    // The first server is still running on its port, so the second gets another one and the key is
    // the only reason left for it to fail.
    env["LISTEN_ADDR"] = "127.0.0.1:" + std::to_string(free_port());
    Process short_key(env, dir_.path());
    EXPECT_EQ(short_key.wait_exit(), 1);
    EXPECT_EQ(short_key.out(), "");
    EXPECT_NE(short_key.err().find("SESSION_KEY must be at least 16 bytes long, not 15"), std::string::npos)
        << short_key.err();
}

// The server as deployed: a logout ends the session for every copy of its cookie, and an
// employee the ERP lets go is let in no more.
TEST_F(StartupTest, ALogoutEndsTheSessionOnTheServerForACopyOfItsCookieToo) {
    sql::testing::Databases db;
    db.run("INSERT INTO TARVODB.EMPLOYEE (EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK, EM_STATUS) "
           "VALUES ('E001', 'somchai', '8850001', 'secret-pw', 'นาย', 'สมชาย', 'ใจดี', 'ชาย', 'NM')");
    std::uint16_t port = free_port();
    Process server(sqlite_env(db.folder().string(), port), dir_.path());
    ASSERT_TRUE(server.wait_for_stdout("Server running")) << server.err();
    Client client(port);
    const Reply in = client.post("/login", "application/x-www-form-urlencoded",
                                 form_encode({{"USER", "somchai"}, {"PASS", "secret-pw"}}));
    ASSERT_EQ(in.header("Location"), "/backend_setting/main.html") << server.err();
    // A Cookie header carries only name=value, so the attributes from the first semicolon on are
    // cut off: "a=b; Path=/" becomes "a=b".
    const std::string set = in.header("Set-Cookie");
    const HeaderList cookie{{"Cookie", set.substr(0, set.find(';'))}};
    // Proves that the cookie opens the API before the logout; otherwise the 401 at the end could
    // come from a cookie that never worked. Only 401 is ruled out, because the empty JSON object
    // need not be a valid delete request.
    const Reply open = client.post("/api/promotion/delete", "application/json", "{}", cookie);
    ASSERT_NE(open.status, 401) << open.body;

    EXPECT_EQ(client.get("/logout", cookie).status, 303);
    // The same cookie text is sent again, unchanged by the logout reply, so the refusal has to
    // come from what the server remembers.
    EXPECT_EQ(client.post("/api/promotion/delete", "application/json", "{}", cookie).status, 401);
}

// Settings that work but are likely mistakes are said in the log, once.
TEST_F(StartupTest, ASiteWithoutItsOriginOrBehindAProxyItDoesNotTrustSaysSo) {
    sql::testing::Databases db;
    struct Case {
        const char* what;
        const char* listen;
        std::map<std::string, std::string> settings;
        bool origin_warning, proxies_warning, forwarded_warning;
    } cases[] = {
        {"reachable from other machines, no SITE_ORIGIN", "0.0.0.0", {}, true, false, true},
        {"behind a proxy on this machine, no TRUSTED_PROXIES", "127.0.0.1", {}, false, true, true},
        {"both set", "0.0.0.0", {{"SITE_ORIGIN", "https://shop.example"}, {"TRUSTED_PROXIES", "127.0.0.1"}}, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint16_t port = free_port();
        auto env = sqlite_env(db.folder().string(), port);
        env["LISTEN_ADDR"] = std::string(c.listen) + ":" + std::to_string(port);
        // A map's insert keeps the value of a key that is already there. That works for
        // SITE_ORIGIN and TRUSTED_PROXIES, which are new keys; LISTEN_ADDR is already in the map
        // and has to be assigned as above.
        env.insert(c.settings.begin(), c.settings.end());
        // Declared before the server, so it is destroyed after it and the directory outlives the
        // process.
        TempDir run;
        Process server(env, run.path());
        ASSERT_TRUE(server.wait_for_stdout("Server running")) << server.err();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Client(port).get("/healthz", {{"X-Forwarded-For", "203.0.113.9"}}).status, 200);
        }
        const std::string log = server.err();
        // Counts the occurrences of a text in the log, so a warning that is repeated fails the
        // test just as a missing one does.
        auto count = [&](std::string_view text) {
            std::size_t n = 0;
            for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("SITE_ORIGIN is not set"), c.origin_warning ? 1u : 0u) << log;
        EXPECT_EQ(count("TRUSTED_PROXIES is not set"), c.proxies_warning ? 1u : 0u) << log;
        EXPECT_EQ(count("which is not a trusted proxy"), c.forwarded_warning ? 1u : 0u) << log;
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
    // No DB_DRIVER here, which selects SQL Server.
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
    // The whole of stdout is compared, so an extra line fails too. The first line names SQL Server
    // even when the driver is sqlite.
    EXPECT_EQ(first.out(),
              "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" + std::to_string(port) +
                  "\n");
    // The required pr_code is missing, so 400 is the route's own answer and shows that requests
    // reach the application.
    Reply r = Client(port).get("/api/branches");
    EXPECT_EQ(r.status, 400);

    TempDir other;
    Process second(sqlite_env(db.folder().string(), port), other.path());
    EXPECT_EQ(second.wait_exit(), 1);
    // Both lines appear although the port is taken, so the running line alone does not prove that
    // the port was bound; the exit status and stderr tell the two outcomes apart.
    EXPECT_EQ(second.out(),
              "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" + std::to_string(port) +
                  "\n");
    EXPECT_NE(second.err().find("already in use"), std::string::npos) << second.err();
}

// A restart as systemd does it with a socket unit: the listening socket stays open in
// the service manager while the old process finishes its requests and the new one takes
// over. Under a load running across the restart no request is lost.
TEST_F(StartupTest, ARestartOnAnInheritedSocketLosesNoRequestUnderLoad) {
    sql::testing::Databases db;
    // The test plays the service manager: it owns this socket from before the first process starts
    // until after the second has ended. The port is left at zero, so the kernel picks a free one,
    // which is read back below.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // While no server process runs, new connections wait in this queue. Four load threads with one
    // request each at a time stay far below its length.
    ASSERT_EQ(::listen(listener, 1024), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);

    auto env = sqlite_env(db.folder().string(), 1);
    // The port 1 given above is never used: without LISTEN_ADDR the inherited socket is the only
    // source of the address.
    env.erase("LISTEN_ADDR");
    env["STOP_TIMEOUT"] = "20";
    auto start = [&](const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir);
        // LISTEN_PID must be the process id of the server itself, which is not known before the
        // child exists. The shell writes its own id there and exec keeps that id for the server.
        // The argument after the script becomes $0, here the path of the binary.
        return std::make_unique<ChildProcess>("/bin/sh", env, dir,
                                              std::vector<std::string>{"-c", "LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\"",
                                                                       TARVO_SITE_BINARY},
                                              listener);
    };
    auto first = start(dir_.path() / "first");
    ASSERT_TRUE(first->wait_for_stdout("Server running")) << first->err();
    EXPECT_EQ(first->out(), "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" +
                                std::to_string(port) + "\n");

    std::atomic<bool> loading{true};
    std::atomic<int> answered{0}, lost{0};
    std::mutex failures_mutex;
    std::string failures;
    std::vector<std::thread> load;
    for (int t = 0; t < 4; ++t) {
        load.emplace_back([&] {
            while (loading) {
                // A new client for each request means a new connection each time, so the load
                // keeps going through the listening socket during the switch.
                Reply r = Client(port).get("/api/branches?pr_code=13");
                if (r.status == 200 && r.body == "null") {
                    ++answered;
                    continue;
                }
                ++lost;
                // The counters are atomic, but four threads append to this one string.
                std::lock_guard lock(failures_mutex);
                failures += std::to_string(r.status) + " " + r.error + " " + r.body.substr(0, 100) + "\n";
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait_exit(std::chrono::seconds(30)), 0) << first->err();
    // Taken between the two processes, when nobody accepts connections; requests sent now wait in
    // the socket's queue until the second process takes them.
    const int before_second = answered.load();
    auto second = start(dir_.path() / "second");
    ASSERT_TRUE(second->wait_for_stdout("Server running")) << second->err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    loading = false;
    // The joins come before the checks: after them no thread still writes to failures, so it can
    // be read without the mutex.
    for (auto& t : load) t.join();

    EXPECT_EQ(lost.load(), 0) << failures;
    EXPECT_GT(before_second, 0);
    EXPECT_GT(answered.load(), before_second) << "the second process answered nothing";
    // The 20 s is the STOP_TIMEOUT set above; the 30 s wait for the exit is longer, so a stop that
    // uses its full time still passes.
    EXPECT_NE(first->err().find("Stopping (Terminated): finishing the requests in progress, at most 20 s"),
              std::string::npos)
        << first->err();
    EXPECT_NE(first->err().find("Stopped"), std::string::npos);

    // The probes of the process that runs now.
    EXPECT_EQ(Client(port).get("/healthz").body, "ok\n");
    EXPECT_EQ(Client(port).get("/readyz").body, "ready\n");
    const Reply metrics = Client(port).get("/metrics");
    EXPECT_EQ(metrics.status, 200);
    // Parts that end in a space or an open brace leave out values and labels that vary from run to
    // run. The branches counter exists because the load reached this process, and the spool is at
    // 0 because nothing was uploaded.
    for (const char* part : {"http_requests_total{route=\"/api/branches\",status=\"200\"} ", "tarvo_db_connections{",
                             "tarvo_upload_spool_bytes 0", "tarvo_uptime_seconds "}) {
        EXPECT_NE(metrics.body.find(part), std::string::npos) << part << " in\n" << metrics.body;
    }
    // The request that just got 200 gets 404 once it carries a forwarding header.
    EXPECT_EQ(Client(port).get("/metrics", {{"X-Forwarded-For", "203.0.113.9"}}).status, 404)
        << "a proxy's client got the metrics";
    second->signal(SIGTERM);
    EXPECT_EQ(second->wait_exit(std::chrono::seconds(30)), 0);
    ::close(listener);
}

}  // namespace
