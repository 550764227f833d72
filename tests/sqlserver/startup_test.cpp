// The server's own start-up against the T-SQL engine: it connects, serves, and stops with
// a clear line (no password in it) when the login fails or the server never answers; its
// pool keeps a connection for every worker.
#include "child_process.hpp"
#include "engine_test.hpp"
#include "http_client.hpp"
#include "tcp_proxy.hpp"
#include "temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace sqlserver_suites {
namespace {

using namespace testing_support;

// Each test starts the real server binary as a child process with settings from env() and then
// judges it from outside: by its output, exit status, HTTP answers and open port. The child uses
// the engine's own address and login unless a test overwrites them.
class Startup : public EngineTest {
protected:
    std::map<std::string, std::string> env(std::uint16_t listen) const {
        const sql::Config c = engine().config();
        return {{"DB_SERVER", c.server},
                {"DB_PORT", std::to_string(c.port)},
                {"DB_USER", c.user},
                {"DB_PASSWORD", c.password},
                {"SESSION_KEY", "startup-test-key-0123456789abcdefghij"},
                {"LISTEN_ADDR", "127.0.0.1:" + std::to_string(listen)}};
    }
    // A fixture member outlives the ChildProcess locals of a test body, so the directory is still
    // there when the child is torn down.
    TempDir dir_;
};

TEST_F(Startup, ConnectsAndServesWithTheDefaultAndWithRequiredEncryption) {
    engine().clear_tables();
    engine().run("INSERT INTO TARVODB.dbo.BRANCH VALUES (N'13', N'สาขาเมือง', N'ที่อยู่', N'02', N'14.0', N'100.5')");
    struct Case {
        const char* what;
        std::map<std::string, std::string> extra;
    };
    // The second case must also replace DB_SERVER: its check compares the host name with the
    // certificate, which names localhost.
    const Case cases[] = {
        {"the default encryption", {}},
        {"required encryption checked against the test authority",
         {{"DB_ENCRYPT", "require"}, {"DB_CA_FILE", engine().ca_file()}, {"DB_SERVER", "localhost"}}},
    };
    for (const Case& c : cases) {
        const std::uint16_t port = free_port();
        auto settings = env(port);
        // Assignment through [] overwrites a key that env() has already set, such as DB_SERVER;
        // insert() would keep the old value.
        for (const auto& [k, v] : c.extra) settings[k] = v;
        ChildProcess server(TARVO_SITE_BINARY, settings, dir_.path());
        // The requests below need a listening server, so they wait for this line, and a start that
        // fails ends the test with the child's stderr.
        ASSERT_TRUE(server.wait_for_stdout("Server running")) << c.what << "\n" << server.err();
        // Comparing the whole output, not a part of it, makes an extra line on stdout fail the
        // test too.
        EXPECT_EQ(server.out(), "Successfully connected to SQL Server!\n✅ Server running at http://localhost:" +
                                    std::to_string(port) + "\n");
        Reply branches = Client(port).get("/api/branches?pr_code=13");
        EXPECT_EQ(branches.status, 200) << c.what;
        EXPECT_NE(branches.body.find("สาขาเมือง"), std::string::npos) << c.what << ": " << branches.body;
        EXPECT_EQ(Client(port).get("/").status, 200) << c.what;
        EXPECT_EQ(server.err().find(engine().config().password), std::string::npos) << c.what;
    }
}

TEST_F(Startup, ARefusedLoginOrASilentServerEndsTheProcessWithoutListening) {
    // Declared before the loop so that the proxy is still there while the child of the second case
    // tries to log in.
    TcpProxy silent(engine().port());
    silent.set_silent(true);
    struct Case {
        const char* what;
        std::map<std::string, std::string> extra;
        const char* reason;
    };
    const Case cases[] = {
        {"a wrong password", {{"DB_PASSWORD", "Wrong}pass;word"}}, "Login failed"},
        {"a server that never answers", {{"DB_PORT", std::to_string(silent.port())}, {"DB_LOGIN_TIMEOUT", "1"}}, ""},
    };
    for (const Case& c : cases) {
        const std::uint16_t port = free_port();
        auto settings = env(port);
        for (const auto& [k, v] : c.extra) settings[k] = v;
        ChildProcess server(TARVO_SITE_BINARY, settings, dir_.path());
        EXPECT_EQ(server.wait_exit(std::chrono::seconds(60)), 1) << c.what;
        EXPECT_EQ(server.out(), "") << c.what;
        EXPECT_NE(server.err().find("Cannot connect to database: "), std::string::npos)
            << c.what << ": " << server.err();
        EXPECT_NE(server.err().find(c.reason), std::string::npos) << c.what << ": " << server.err();
        // The password is taken from the merged settings, because the first case swaps the
        // engine's password for a wrong one and that one must stay out of the message as well.
        EXPECT_EQ(server.err().find(settings["DB_PASSWORD"]), std::string::npos) << c.what << ": " << server.err();
        EXPECT_FALSE(port_open(port)) << c.what;
    }
}

// A counter or gauge of /metrics, -1 when it is not there.
long metric(std::uint16_t port, const std::string& name) {
    // The added newline lets a metric on the first line match like one further down, and the space
    // after the name rules out longer names. For "\ntarvo_db_pool_size 32" the match is at 0, the
    // name has 18 characters, and 0 + 18 + 2 is the index of the "3"; stol stops at the line's
    // end.
    const std::string body = "\n" + Client(port).get("/metrics").body;
    const std::size_t at = body.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stol(body.substr(at + name.size() + 2));
}

TEST_F(Startup, ThirtyTwoRequestsAtOnceOpenNoConnectionOnceWarm) {
    engine().clear_tables();
    engine().run("INSERT INTO TARVODB.dbo.BRANCH VALUES (N'13', N'สาขาเมือง', N'ที่อยู่', N'02', N'14.0', N'100.5')");
    const std::uint16_t port = free_port();
    ChildProcess server(TARVO_SITE_BINARY, env(port), dir_.path());
    ASSERT_TRUE(server.wait_for_stdout("Server running")) << server.err();

    std::atomic<int> failures{0};
    // Runs 32 clients until one shared deadline, each sending its next request after the last
    // answer. It joins them before returning, so the counters are read with no client still
    // sending.
    auto load = [&](std::chrono::milliseconds how_long) {
        const auto until = std::chrono::steady_clock::now() + how_long;
        std::vector<std::thread> clients;
        for (int i = 0; i < 32; ++i) {
            clients.emplace_back([&] {
                while (std::chrono::steady_clock::now() < until) {
                    if (Client(port).get("/api/branches?pr_code=13").status != 200) ++failures;
                }
            });
        }
        for (auto& c : clients) c.join();
    };
    // The warm-up lets the pool open what it needs; the counters taken after it are the baseline
    // for the second round.
    load(std::chrono::milliseconds(1000));
    const long opened = metric(port, "tarvo_db_connections_opened_total");
    const long closed = metric(port, "tarvo_db_connections_closed_total");
    // Also rejects the -1 of a missing metric, which would otherwise equal the -1 read after the
    // second round.
    ASSERT_GT(opened, 0);
    load(std::chrono::milliseconds(1500));
    // A pool that kept fewer idle connections than workers closed the surplus after each
    // answer and logged in again for the next request.
    EXPECT_EQ(metric(port, "tarvo_db_connections_opened_total"), opened);
    EXPECT_EQ(metric(port, "tarvo_db_connections_closed_total"), closed);
    EXPECT_LE(opened, metric(port, "tarvo_db_pool_size"));
    // The count runs over both rounds, so a request that failed during the warm-up fails the test
    // as well.
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace sqlserver_suites
