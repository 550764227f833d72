// The embedded database under the pool's time limit: a statement that runs too long and a
// write that waits too long for another writer's lock fail when the limit passes, and the
// connection serves the next statement; a pool that lends all its connections makes the
// next caller wait for one, no longer than the limit.
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const sql::Statement kCount{"test.count", "", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PN_TYPE"};
const sql::Statement kAdd{"test.add", "", "INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES (@p1, @p2)"};
// About 25 s of work on this machine without a limit.
const sql::Statement kEndless{"test.endless", "",
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000) "
                              "SELECT count(*) FROM n"};

std::shared_ptr<sql::Pool> pool_of(const sql::testing::Databases& db, std::chrono::seconds limit,
                                   std::size_t most = 0) {
    sql::Config config = db.config();
    config.query_timeout = limit;
    config.pool_max = most;
    auto pool = sql::Pool::open(config).value();
    if (auto ping = pool->ping(); !ping.ok()) throw std::runtime_error(ping.error().message);
    return pool;
}

TEST(TimeLimit, AStatementOrALockWaitThatRunsTooLongFailsAndTheConnectionServesTheNext) {
    sql::testing::Databases db;
    auto pool = pool_of(db, 1s);
    auto other_writer = db.pool();
    struct Case {
        const char* what;
        std::function<sql::Result<void>()> run;
    };
    const Case cases[] = {
        {"a statement that runs for many seconds",
         [&]() -> sql::Result<void> {
             auto rows = pool->query(kEndless);
             if (!rows.ok()) return rows.error();
             return {};
         }},
        // The busy timeout of 10 s would otherwise hold the request that long.
        {"a write that waits for another writer's lock",
         [&]() -> sql::Result<void> {
             auto held = other_writer->begin();
             if (!held.ok()) return sql::Error{"the other writer: " + held.error().message, ""};
             auto written = pool->exec(kAdd, {"N", "ข่าว"});
             if (!written.ok()) return written.error();
             return {};
         }},
    };
    for (const Case& c : cases) {
        const auto started = Clock::now();
        auto done = c.run();
        const auto waited = Clock::now() - started;
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_TRUE(done.error().timed_out()) << c.what << ": " << done.error().message;
        EXPECT_GE(waited, 900ms) << c.what;
        EXPECT_LT(waited, 3s) << c.what;
        // The connection is not the fault: it answers the next statement, and none is opened.
        auto rows = pool->query(kCount);
        ASSERT_TRUE(rows.ok()) << c.what << ": " << rows.error().message;
        EXPECT_EQ(rows.value()[0].integer(0), 0) << c.what;
        EXPECT_EQ(pool->stats().opened, 1u) << c.what;
    }
}

TEST(PoolSize, AFullPoolLendsTheNextConnectionThatComesBackAndWaitsNoLongerThanTheLimit) {
    sql::testing::Databases db;
    auto pool = pool_of(db, 1s, 1);
    auto held = pool->begin();
    ASSERT_TRUE(held.ok()) << held.error().message;
    auto waiting = std::async(std::launch::async, [&] {
        const auto started = Clock::now();
        auto rows = pool->query(kCount);
        return std::make_pair(rows.ok(), Clock::now() - started);
    });
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(held.value().commit().ok());
    { auto done = std::move(held.value()); }  // its connection goes back
    const auto [answered, waited] = waiting.get();
    EXPECT_TRUE(answered);
    EXPECT_GE(waited, 250ms) << "a second connection was opened";
    EXPECT_EQ(pool->stats().opened, 1u);

    auto again = pool->begin();
    ASSERT_TRUE(again.ok());
    const auto started = Clock::now();
    auto refused = pool->query(kCount);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().timed_out()) << refused.error().message;
    EXPECT_LT(Clock::now() - started, 3s);
    EXPECT_EQ(pool->stats().opened, 1u);
}

TEST(PoolSize, AsManyCallersAsItsSizeKeepTheirConnections) {
    sql::testing::Databases db;
    constexpr std::size_t kCallers = 32;
    auto pool = db.pool();
    pool->resize(kCallers);
    // Each caller spends nearly all its time inside a statement (some milliseconds of
    // counting), so nearly all of them hold a connection at any moment.
    const sql::Statement busy{"test.busy", "",
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                              "SELECT count(*) FROM n"};
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    const auto until = Clock::now() + 600ms;
    for (std::size_t i = 0; i < kCallers; ++i) {
        callers.emplace_back([&] {
            while (Clock::now() < until) {
                if (!pool->query(busy).ok()) ++failures;
            }
        });
    }
    for (auto& c : callers) c.join();
    EXPECT_EQ(failures.load(), 0);
    // A pool that kept fewer than its callers closed the surplus each time they came back
    // and opened them again for the next statements.
    EXPECT_EQ(pool->stats().closed, 0u);
    EXPECT_LE(pool->stats().opened, kCallers);
    EXPECT_GT(pool->stats().opened, 16u) << "the callers did not overlap: the test shows nothing";
}

}  // namespace
