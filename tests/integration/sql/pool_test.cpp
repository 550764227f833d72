// The pool on every backend this machine runs: reads of each kind, parameters, errors with
// the database's text, rows cut short by a failure, transactions, atomic statement units,
// connection reuse and concurrent use.
#include "kinds_fixture.hpp"
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using sql::testing::Backend;

// Runs each test once per backend, on a database and pool of its own. SetUp creates the KINDS
// table with its four rows and then asks for a pool of the backend under test, so expected counts
// start from those rows and a test's inserts never reach the next one. Tests work through the pool
// or a transaction begun on it, then usually check what was stored with count(), which goes
// through the same pool.
class PoolTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        sql_test::fill_kinds(db);
        pool = db.pool(GetParam());
    }

    // Returns -1 when the query fails or gives no row, a number no real count can equal, so the
    // caller's comparison fails too. The condition is pasted into the SQL as it stands, so pass
    // only literal text written in the test.
    std::int64_t count(std::string_view where = "1 = 1") {
        std::string text = "SELECT COUNT(*) FROM CONFIG.KINDS WHERE " + std::string(where);
        auto rows = pool->query(text, text);
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message);
        return rows.ok() && !rows.value().empty() ? rows.value()[0].integer(0) : -1;
    }

    // Declared before the pool because members are destroyed in reverse order: the fixture lets go
    // of its pool before the databases go away.
    sql::testing::Databases db;
    std::shared_ptr<sql::Pool> pool;
};

const sql::Statement kAllKinds{"test.kinds", "", "SELECT ID, NAME, PRICE, DAY, CLOCK FROM CONFIG.KINDS ORDER BY ID"};

TEST_P(PoolTest, ReadsEachKindOfColumn) {
    auto rows = pool->query(kAllKinds);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows.value().size(), 4u);
    EXPECT_EQ(rows.value().columns(), (std::vector<std::string>{"ID", "NAME", "PRICE", "DAY", "CLOCK"}));

    // A RowReader moves one column on with each call, so the calls must follow the order of the
    // SELECT list: ID, NAME, PRICE, DAY, CLOCK.
    sql::RowReader first(rows.value()[0]);
    EXPECT_EQ(first.integer(), 1);
    EXPECT_EQ(first.plain(), "ฮอนด้า เวฟ 110i");
    EXPECT_DOUBLE_EQ(first.number(), 45900.5);
    // A DATE reads as midnight of its day, and a TIME as that clock time on 1 January of year 1,
    // so both kinds fit one DateTime type.
    EXPECT_EQ(first.datetime(), (sql::DateTime{2024, 1, 5, 0, 0, 0}));
    EXPECT_EQ(first.datetime(), (sql::DateTime{1, 1, 1, 14, 5, 9}));
    EXPECT_TRUE(first.ok());

    EXPECT_EQ(rows.value()[1].text(1), "HON  ");  // trailing blanks arrive as stored

    // NULL is acceptable to text(), number() and datetime(), which give an empty string, 0 and
    // nullopt and leave the reader ok. plain() is the strict one: a NULL there marks the reader as
    // failed, which shows only when ok() is asked.
    sql::RowReader nulls(rows.value()[2]);
    EXPECT_EQ(nulls.integer(), 3);
    EXPECT_EQ(nulls.text(), "");
    EXPECT_EQ(nulls.number(), 0.0);
    EXPECT_EQ(nulls.datetime(), std::nullopt);
    EXPECT_EQ(nulls.datetime(), std::nullopt);
    EXPECT_TRUE(nulls.ok());
    sql::RowReader plain_null(rows.value()[2]);
    plain_null.skip();
    plain_null.plain();
    EXPECT_FALSE(plain_null.ok());

    // 4000000000 is above 2147483647, the largest signed 32-bit integer, so a driver that narrowed
    // the column would fail here.
    EXPECT_EQ(rows.value()[3].integer(0), 4000000000);
    EXPECT_DOUBLE_EQ(rows.value()[3].number(2), -12.25);
}

TEST_P(PoolTest, ParametersAreNumberedRepeatableAndTyped) {
    // @p2 before @p1, @p1 twice; a key with trailing blanks matches without them.
    const char* text = "SELECT ID FROM CONFIG.KINDS WHERE NAME = @p2 OR NAME = @p1 OR ID = @p3 OR PRICE = @p4 "
                       "OR NAME = @p1 ORDER BY ID";
    // Each parameter finds a different row: @p1 row 4000000000, @p2 row 2 (stored as 'HON  ',
    // matched through the column's RTRIM collation), @p3 row 3 and @p4 row 1. A value that did not
    // arrive would cost its id in the list.
    auto rows = pool->query(text, text, {"ไฟฟ้า", "HON", std::int64_t{3}, 45900.5});
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::int64_t> ids;
    for (const auto& row : rows.value()) ids.push_back(row.integer(0));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4000000000}));

    // One value for four numbered markers must be an error that mentions the marker, not a
    // statement run with the rest left NULL.
    auto missing = pool->query(text, text, {"only one"});
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("@p"), std::string::npos) << missing.error().message;

    auto nulls = pool->exec("UPDATE CONFIG.KINDS SET NAME = @p1 WHERE ID = @p2", "UPDATE CONFIG.KINDS SET NAME = @p1 WHERE ID = @p2",
                            {sql::null, std::int64_t{1}});
    ASSERT_TRUE(nulls.ok()) << nulls.error().message;
    // Row 1, just updated, and row 3, which the fixture stores without a name.
    EXPECT_EQ(count("NAME IS NULL"), 2);
}

TEST_P(PoolTest, ExecCountsTheRowsItChanged) {
    const char* raise = "UPDATE CONFIG.KINDS SET PRICE = PRICE + 1 WHERE ID < @p1";
    // IDs 1 and 2 are below 3, so two rows change. With 0 as the bound no row matches, and that is
    // a success with count 0, not an error.
    auto changed = pool->exec(raise, raise, {std::int64_t{3}});
    ASSERT_TRUE(changed.ok()) << changed.error().message;
    EXPECT_EQ(changed.value(), 2);
    auto none = pool->exec(raise, raise, {std::int64_t{0}});
    ASSERT_TRUE(none.ok()) << none.error().message;
    EXPECT_EQ(none.value(), 0);
}

TEST_P(PoolTest, LongThaiTextsTravelWhole) {
    std::string detail;
    for (int i = 0; i < 3000; ++i) detail += "รถจักรยานยนต์";  // 39,000 characters, 117,000 bytes
    const char* insert = "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_DETAIL, PN_NAME) VALUES (@p1, @p2)";
    auto done = pool->exec(insert, insert, {detail, "ข่าว"});
    ASSERT_TRUE(done.ok()) << done.error().message;
    const char* read = "SELECT PN_DETAIL, PN_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS";
    auto rows = pool->query(read, read);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // The SELECT has no WHERE, so this also relies on the news table being empty before the
    // insert.
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].text(0), detail);
    EXPECT_EQ(rows.value()[0].text(1), "ข่าว");
}

TEST_P(PoolTest, FailuresCarryTheDatabasesOwnText) {
    struct Case {
        const char* what;
        const char* sql;
        sql::Params params;
        const char* expected;
    };
    // The embedded driver refuses an over-long value with SQL Server's words; the SQLite ODBC
    // driver, which has no width checks, leaves it to the schema's CHECK.
    const char* over_long = GetParam() == Backend::Sqlite
                                ? "String or binary data would be truncated in table 'CONFIG.dbo.KINDS', column 'NAME'."
                                : "CHECK constraint failed";
    // The values sit just past what is allowed: 101 characters for a column of 100, and 29
    // February in 2023, which is no leap year (the fixture's own 2024-02-29 is valid).
    const Case cases[] = {
        {"a missing table", "SELECT X FROM CONFIG.NOPE", {}, "no such table"},
        {"an over-long value", "UPDATE CONFIG.KINDS SET NAME = @p1", {std::string(101, 'x')}, over_long},
        {"a text that is no integer", "UPDATE CONFIG.KINDS SET NAME = 'x' WHERE ID = to_int(@p1)", {"abc"},
         "Conversion failed when converting the nvarchar value 'abc' to data type int."},
        {"a date that is no date", "UPDATE CONFIG.KINDS SET DAY = to_date(@p1)", {"2023-02-29"},
         "Conversion failed when converting date and/or time from character string."},
    };
    for (const Case& c : cases) {
        auto done = pool->exec(c.sql, c.sql, c.params);
        ASSERT_FALSE(done.ok()) << c.what;
        // Looks for the expected words anywhere in the message, so a driver may put text of its
        // own around them.
        EXPECT_NE(done.error().message.find(c.expected), std::string::npos) << c.what << ": " << done.error().message;
    }
    // The pool is still good for the next statement.
    EXPECT_EQ(count(), 4);
}

// Row 5 converts to 7, row 6 holds a Thai word that to_int refuses, and row 7 is never reached.
// The query still reports ok with the one row it had, so only interruption() tells a caller that
// the result is incomplete.
TEST_P(PoolTest, AFailureWhileSteppingEndsTheRowsAndIsNoError) {
    db.run("INSERT INTO CONFIG.KINDS (ID, NAME) VALUES (5, '7'), (6, 'เจ็ด'), (7, '9')");
    // No ORDER BY: rows come in insertion order as they are stepped, not sorted up front.
    const char* text = "SELECT ID, to_int(NAME) FROM CONFIG.KINDS WHERE ID BETWEEN 5 AND 7";
    auto rows = pool->query(text, text);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].integer(1), 7);
    ASSERT_TRUE(rows.value().interruption());
    EXPECT_NE(rows.value().interruption()->message.find("Conversion failed"), std::string::npos);
}

TEST_P(PoolTest, TransactionsCommitOrRollBack) {
    const sql::Statement insert{"test.insert", "", "INSERT INTO CONFIG.KINDS (ID, NAME) VALUES (@p1, @p2)"};
    {
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok()) << tx.error().message;
        ASSERT_TRUE(tx.value().exec(insert, {std::int64_t{10}, "kept"}).ok());
        auto prepared = tx.value().prepare(insert);
        ASSERT_TRUE(prepared.ok()) << prepared.error().message;
        // The loop variable is spelled as a 64-bit integer because the list holds plain ints. The
        // same prepared statement runs twice, with new values each time.
        for (std::int64_t id : {11, 12}) {
            auto done = prepared.value().exec({id, "prepared"});
            ASSERT_TRUE(done.ok()) << done.error().message;
            EXPECT_EQ(done.value(), 1);
        }
        ASSERT_TRUE(tx.value().commit().ok());
        EXPECT_FALSE(tx.value().exec(insert, {std::int64_t{13}, "late"}).ok()) << "a finished transaction refuses work";
    }
    // Rows 10, 11 and 12. Row 13 came after the commit and was refused.
    EXPECT_EQ(count("ID BETWEEN 10 AND 13"), 3);
    {
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(tx.value().exec(insert, {std::int64_t{20}, "dropped"}).ok());
        // No commit: leaving the scope rolls back.
    }
    // Must stay outside the block: the rollback happens when tx is destroyed at its closing brace.
    EXPECT_EQ(count("ID = 20"), 0);
    {
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(tx.value().exec(insert, {std::int64_t{21}, "dropped"}).ok());
        ASSERT_TRUE(tx.value().rollback().ok());
        EXPECT_TRUE(tx.value().rollback().ok()) << "a second rollback is harmless";
    }
    EXPECT_EQ(count("ID = 21"), 0);
}

TEST_P(PoolTest, AStatementUnitIsAtomicOnItsOwnAndInsideATransaction) {
    // The second statement fails (ID must be an integer): the first must not stay.
    const sql::Statement unit{"test.unit", "",
                              "INSERT INTO CONFIG.KINDS (ID) VALUES (@p1); INSERT INTO CONFIG.KINDS (ID) VALUES (@p2)"};
    // The column's CHECK wants an integer or NULL. SQLite would turn a text such as '41' into an
    // integer, but 'not a number' stays text and fails the second insert, which must take row 30
    // with it.
    auto alone = pool->exec(unit, {std::int64_t{30}, "not a number"});
    EXPECT_FALSE(alone.ok());
    EXPECT_EQ(count("ID = 30"), 0);

    auto good = pool->exec(unit, {std::int64_t{31}, std::int64_t{32}});
    ASSERT_TRUE(good.ok()) << good.error().message;
    // The count covers the whole unit: one row from each of its two inserts.
    EXPECT_EQ(good.value(), 2);

    const sql::Statement insert{"test.insert", "", "INSERT INTO CONFIG.KINDS (ID) VALUES (@p1)"};
    auto tx = pool->begin();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(tx.value().exec(insert, {std::int64_t{40}}).ok());
    auto prepared = tx.value().prepare(unit);
    ASSERT_TRUE(prepared.ok()) << prepared.error().message;
    // Only the unit is undone, not the transaction around it: row 40 from before survives, and the
    // same prepared statement then inserts 42 and 43, which are committed together with it.
    EXPECT_FALSE(prepared.value().exec({std::int64_t{41}, "not a number"}).ok());
    ASSERT_TRUE(prepared.value().exec({std::int64_t{42}, std::int64_t{43}}).ok());
    ASSERT_TRUE(tx.value().commit().ok());
    EXPECT_EQ(count("ID IN (40, 42, 43)"), 3);
    EXPECT_EQ(count("ID = 41"), 0);
}

TEST_P(PoolTest, ConnectionsAreReusedAndALeaseNeverWaits) {
    EXPECT_EQ(pool->stats().opened, 1u);  // the ping's
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool->query(kAllKinds).ok());
    EXPECT_EQ(pool->stats().opened, 1u);
    {
        auto tx = pool->begin();  // holds the only connection
        ASSERT_TRUE(tx.ok());
        auto rows = pool->query(kAllKinds);  // must not wait for it
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        EXPECT_EQ(pool->stats().opened, 2u);
    }
    // Read after the block, when the transaction has ended and given its connection back. Both
    // connections are then kept for reuse.
    EXPECT_EQ(pool->stats().idle, 2u);
}

TEST_P(PoolTest, ServesManyThreadsAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        // Workers only add to the atomic counter, and the main thread checks it after joining them
        // all.
        threads.emplace_back([&, t] {
            const char* insert = "INSERT INTO CONFIG.KINDS (ID, NAME) VALUES (@p1, @p2)";
            for (int i = 0; i < kRounds; ++i) {
                // Every insert has its own ID: thread 3 in round 5 writes 1000 + 3 * 20 + 5 =
                // 1065. The last is 1159, so the count over 1000 to 1999 finds all 160.
                if (!pool->exec(insert, insert, {std::int64_t{1000 + t * kRounds + i}, "งาน"}).ok()) ++failures;
                if (!pool->query(kAllKinds).ok()) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(count("ID BETWEEN 1000 AND 1999"), kThreads * kRounds);
}

INSTANTIATE_TEST_SUITE_P(Backends, PoolTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
