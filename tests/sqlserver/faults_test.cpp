// Faults of the link to SQL Server, each produced for real: the server ending idle
// connections or restarting, a connection lost in the middle of an answer, a server that
// takes the connection and never answers, a server that stops answering in the middle
// (frozen), an error after a row count.
#include "engine_test.hpp"
#include "sql/limits.hpp"
#include "sql/pool.hpp"
#include "tcp_proxy.hpp"

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sqlserver_suites {
namespace {

using testing_support::TcpProxy;
using Clock = std::chrono::steady_clock;

// Thaws a frozen relay after `after`, or when it goes: without a time limit a statement
// would wait for that, and the test fails on the time it took instead of hanging.
class ThawLater {
public:
    ThawLater(TcpProxy& proxy, std::chrono::seconds after)
        : thread_([this, &proxy, after] {
              std::unique_lock lock(mutex_);
              done_.wait_for(lock, after, [this] { return finished_; });
              proxy.set_frozen(false);
          }) {}
    ~ThawLater() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

const sql::Statement kCountTypes{"test.count_types", "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PN_TYPE", ""};
const sql::Statement kAddType{"test.add_type",
                              "INSERT INTO CONFIG.dbo.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES (@p1, @p2)",
                              "",
                              {{"PNT_TYPE", "NVARCHAR(20)"}, {"PNT_TYPENAME", "NVARCHAR(100)"}}};

class Faults : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!IsSkipped()) engine().clear_tables();
    }

    static std::int64_t count_types(sql::Pool& pool) {
        auto rows = pool.query(kCountTypes);
        return rows.ok() && !rows.value().empty() ? rows.value()[0].integer(0) : -1;
    }

    // Long enough that a connection kept since is checked before it is lent again.
    static void idle_for_a_while() {
        std::this_thread::sleep_for(sql::limits::kIdleCheckAfter + std::chrono::milliseconds(300));
    }
};

TEST_F(Faults, AfterTheServerEndsIdleConnectionsOrRestartsTheNextStatementsRunOnNewOnes) {
    struct Case {
        const char* what;
        void (*fault)();
    };
    const Case cases[] = {
        {"the server ends every client connection", [] { engine().terminate_sessions(); }},
        {"the server restarts", [] { engine().restart(); }},
    };
    for (const Case& c : cases) {
        auto pool = engine().pool();
        ASSERT_EQ(count_types(*pool), 0) << c.what;
        const auto opened = pool->stats().opened;

        c.fault();
        idle_for_a_while();
        // A write, which is never repeated, succeeds: the idle connection is found dead first.
        auto written = pool->exec(kAddType, {"N", "ข่าว"});
        EXPECT_TRUE(written.ok()) << c.what << ": " << written.error().message;
        EXPECT_EQ(pool->stats().opened, opened + 1) << c.what;

        // A read whose connection died unseen (no wait: no check before the lease) runs again.
        c.fault();
        EXPECT_EQ(count_types(*pool), 1) << c.what;
        EXPECT_EQ(pool->stats().opened, opened + 2) << c.what;
        engine().clear_tables();
    }
}

TEST_F(Faults, ATransactionStartedRightAfterItsConnectionDiedRunsOnANewOne) {
    // Used less than a second before, the idle connection is lent without a check: its
    // transaction's start is the first to meet the dead link ("Could not change
    // transaction status"), before anything of the write was sent.
    TcpProxy proxy(engine().port());
    sql::Config config = engine().config();
    config.port = proxy.port();
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"the server ends every client connection (a restart, a failover)", [] { engine().terminate_sessions(); }},
        {"the link to the server breaks", [&] { proxy.cut_all(); }},
    };
    for (const Case& c : cases) {
        auto pool = sql::Pool::open(config).value();
        ASSERT_EQ(count_types(*pool), 0) << c.what;
        const auto opened = pool->stats().opened;
        c.fault();
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok()) << c.what << ": " << tx.error().message;
        auto written = tx.value().exec(kAddType, {"N", "ข่าว"});
        EXPECT_TRUE(written.ok()) << c.what << ": " << written.error().message;
        EXPECT_TRUE(tx.value().commit().ok()) << c.what;
        EXPECT_EQ(pool->stats().opened, opened + 1) << c.what;
        EXPECT_EQ(count_types(*engine().pool()), 1) << c.what;
        engine().clear_tables();
    }
}

TEST_F(Faults, AFrozenServerFailsAStatementWithinTheTimeLimitAndTheNextOnesAtOnce) {
    TcpProxy proxy(engine().port());
    sql::Config config = engine().config();
    config.port = proxy.port();
    config.query_timeout = std::chrono::seconds(2);
    auto pool = sql::Pool::open(config).value();
    ASSERT_EQ(count_types(*pool), 0);

    proxy.set_frozen(true);  // the server takes the bytes and answers nothing, as under SIGSTOP
    {
        ThawLater thaw(proxy, std::chrono::seconds(12));
        auto started = Clock::now();
        auto rows = pool->query(kCountTypes);
        const auto waited = Clock::now() - started;
        ASSERT_FALSE(rows.ok()) << "answered while frozen";
        EXPECT_TRUE(rows.error().timed_out()) << rows.error().message;
        EXPECT_GE(waited, std::chrono::milliseconds(1500));
        // The bound is generous for a slow machine; without the time limit it is the 12 s
        // the relay stays frozen.
        EXPECT_LT(waited, std::chrono::seconds(4));

        // The server did not answer: the next callers do not each wait for it again.
        started = Clock::now();
        auto write = pool->exec(kAddType, {"N", "ข่าว"});
        auto tx = pool->begin();
        EXPECT_FALSE(write.ok());
        EXPECT_FALSE(tx.ok());
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(500));
        // After the pause, one caller tries again, bounded the same way.
        std::this_thread::sleep_for(sql::limits::kReconnectPause + std::chrono::milliseconds(100));
        started = Clock::now();
        EXPECT_FALSE(pool->query(kCountTypes).ok());
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
        proxy.set_frozen(false);
    }
    std::this_thread::sleep_for(sql::limits::kReconnectPause + std::chrono::milliseconds(100));
    EXPECT_EQ(count_types(*pool), 0) << "the pool does not connect again once the server answers";
}

TEST_F(Faults, AConnectionLostInTheMiddleOfAnAnswerFailsTheQueryAndIsDropped) {
    std::string rows;
    for (int i = 0; i < 400; ++i) rows += fmt::format("{}(N'T{}', N'{}')", i ? "," : "", i, std::string(90, 'x'));
    engine().run("INSERT INTO CONFIG.dbo.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES " + rows);

    TcpProxy proxy(engine().port());
    sql::Config config = engine().config();
    config.port = proxy.port();
    auto pool = sql::Pool::open(config).value();
    const sql::Statement all{"test.all_types", "SELECT PNT_TYPE, PNT_TYPENAME FROM CONFIG.dbo.NEWPXR_PN_TYPE", ""};
    auto whole = pool->query(all);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    ASSERT_EQ(whole.value().size(), 400u);

    proxy.cut_after_server_bytes(8 * 1024);  // about a tenth of the answer
    auto cut = pool->query(all);
    EXPECT_FALSE(cut.ok()) << "an answer cut off came back as " << cut.value().size() << " rows";
    EXPECT_EQ(pool->stats().idle, 0u);

    proxy.cut_after_server_bytes(0);
    auto again = pool->query(all);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(again.value().size(), 400u);
}

TEST_F(Faults, AServerThatNeverAnswersFailsTheConnectionAfterTheLoginTimeout) {
    TcpProxy proxy(engine().port());
    proxy.set_silent(true);
    sql::Config config = engine().config();
    config.port = proxy.port();
    config.login_timeout = std::chrono::seconds(2);
    auto pool = sql::Pool::open(config).value();
    const auto started = std::chrono::steady_clock::now();
    auto ping = pool->ping();
    auto query = pool->query(kCountTypes);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(ping.ok());
    EXPECT_FALSE(query.ok());
    // Without the timeout each would wait for minutes; the bound is far above the two
    // timeouts so that a slow machine does not fail it.
    EXPECT_LT(waited, std::chrono::seconds(40));
}

TEST_F(Faults, AnErrorAfterARowCountFailsTheStatementAndItsTransactionKeepsNothing) {
    engine().run("INSERT INTO CONFIG.dbo.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES (N'N', N'ข่าว')");
    auto pool = engine().pool();
    const std::string batch =
        "UPDATE CONFIG.dbo.NEWPXR_PN_TYPE SET PNT_TYPENAME = N'changed';"
        " INSERT INTO CONFIG.dbo.NEWPXR_PN_STATUS (PNS_STATUS) VALUES (N'far too long for ten characters')";
    const sql::Statement statement{"test.count_then_fail", batch, ""};
    {
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok()) << tx.error().message;
        auto done = tx.value().exec(statement);
        EXPECT_FALSE(done.ok()) << "a failure after a row count was taken for success";
    }  // rolled back
    auto rows = pool->query("SELECT PNT_TYPENAME FROM CONFIG.dbo.NEWPXR_PN_TYPE", "");
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    EXPECT_EQ(rows.value()[0].text(0), "ข่าว");
    EXPECT_EQ(count_types(*pool), 1) << "the pool still works";
}

}  // namespace
}  // namespace sqlserver_suites
