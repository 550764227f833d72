// A batch of writes in one transaction on every backend: all or nothing, however the
// transaction's scope is left (a return, an exception), its statements closed before it
// ends, and its connection free again at once.
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sql::testing::Backend;

// Rows of the name "BAD" cannot be written: the database raises an error with a quote in it.
constexpr const char* kTable = R"(
CREATE TABLE CONFIG.BATCH (NAME TEXT);
CREATE TRIGGER CONFIG.fail_bad BEFORE INSERT ON BATCH WHEN NEW.NAME = 'BAD'
BEGIN SELECT RAISE(ABORT, 'boom "quoted"'); END;
)";

const sql::Statement kInsert{"test.batch_insert", "", "INSERT INTO CONFIG.BATCH (NAME) VALUES (@p1)", {}};

class TransactionTest : public ::testing::TestWithParam<Backend> {
protected:
    TransactionTest() {
        db_.run(kTable);
        pool_ = db_.pool(GetParam());
    }

    std::int64_t rows() {
        auto counted = pool_->query("", "SELECT COUNT(*) FROM CONFIG.BATCH");
        EXPECT_TRUE(counted.ok()) << counted.error().message;
        return counted.ok() ? counted.value()[0].integer(0) : -1;
    }
    // A write outside the transaction: it fails ("database is locked") while a transaction
    // still holds the database.
    void expect_pool_writable() {
        auto done = pool_->exec(kInsert, {std::string("outside")});
        EXPECT_TRUE(done.ok()) << done.error().message;
    }

    // Runs the prepared insert once per name, in order; the first failure ends it.
    static std::optional<std::size_t> insert_each(sql::Prepared& insert, const std::vector<std::string>& names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!insert.exec({names[i]}).ok()) return i;
        }
        return std::nullopt;
    }

    sql::testing::Databases db_;
    std::shared_ptr<sql::Pool> pool_;
};

TEST_P(TransactionTest, ACommittedBatchKeepsEveryStep) {
    {
        auto tx = pool_->begin();
        ASSERT_TRUE(tx.ok()) << tx.error().message;
        auto insert = tx.value().prepare(kInsert);
        ASSERT_TRUE(insert.ok()) << insert.error().message;
        EXPECT_FALSE(insert_each(insert.value(), {"F01", "F02", "F03"}));
        ASSERT_TRUE(tx.value().commit().ok());
        EXPECT_TRUE(tx.value().rollback().ok()) << "after a commit a rollback undoes nothing";
        EXPECT_FALSE(insert.value().exec({std::string("late")}).ok()) << "the statement ended with its transaction";
    }
    EXPECT_EQ(rows(), 3);
}

TEST_P(TransactionTest, TheFirstFailingStepEndsTheBatchAndNothingOfItStays) {
    {
        auto tx = pool_->begin();
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(tx.value().exec(kInsert, {std::string("unprepared")}).ok());
        auto insert = tx.value().prepare(kInsert);
        ASSERT_TRUE(insert.ok());
        EXPECT_EQ(insert_each(insert.value(), {"F01", "BAD", "F03"}), 1u);
        auto failed = insert.value().exec({std::string("BAD")});
        ASSERT_FALSE(failed.ok());
        EXPECT_NE(failed.error().message.find("boom \"quoted\""), std::string::npos) << failed.error().message;
        // Left without a commit.
    }
    EXPECT_EQ(rows(), 0);
    expect_pool_writable();
}

TEST_P(TransactionTest, AnExceptionPartWayThroughLeavesNothingAndFreesTheConnection) {
    const std::vector<std::string> names = {"F01"};
    EXPECT_THROW(
        {
            auto tx = pool_->begin();
            ASSERT_TRUE(tx.ok());
            auto insert = tx.value().prepare(kInsert);
            ASSERT_TRUE(insert.ok());
            for (std::size_t i = 0; i < 2; ++i) ASSERT_TRUE(insert.value().exec({names.at(i)}).ok());  // i == 1 throws
        },
        std::out_of_range);
    EXPECT_EQ(rows(), 0);
    expect_pool_writable();
}

TEST_P(TransactionTest, ARollbackClosesTheStatementsFirstAndEndsTheBatchAtOnce) {
    auto tx = pool_->begin();
    ASSERT_TRUE(tx.ok());
    auto insert = tx.value().prepare(kInsert);
    ASSERT_TRUE(insert.ok());
    ASSERT_TRUE(insert.value().exec({std::string("F01")}).ok());
    ASSERT_TRUE(tx.value().rollback().ok());
    // The connection is free again while the transaction and its statement still exist.
    expect_pool_writable();
    auto late = insert.value().exec({std::string("F02")});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().message, "the transaction has already ended");
    EXPECT_FALSE(tx.value().commit().ok());
    EXPECT_EQ(rows(), 1);  // only the write outside
}

// A statement may outlive its transaction (moved out of the scope): the transaction still
// closes it before it rolls back, and the statement, closed, refuses work.
TEST_P(TransactionTest, AStatementThatOutlivesItsTransactionIsClosedByIt) {
    std::optional<sql::Prepared> outlives;
    {
        auto tx = pool_->begin();
        ASSERT_TRUE(tx.ok());
        auto insert = tx.value().prepare(kInsert);
        ASSERT_TRUE(insert.ok());
        ASSERT_TRUE(insert.value().exec({std::string("F01")}).ok());
        outlives.emplace(std::move(insert.value()));
        EXPECT_FALSE(insert.value().exec({std::string("moved")}).ok()) << "a statement moved from is closed";
    }
    EXPECT_EQ(rows(), 0);
    expect_pool_writable();
    EXPECT_FALSE(outlives->exec({std::string("F02")}).ok());
    outlives.reset();
    EXPECT_EQ(rows(), 1);
}

TEST_P(TransactionTest, PreparingReportsItsFailureAsAValue) {
    db_.run("DROP TABLE CONFIG.BATCH");
    // A new connection: one opened before the drop finds out only when it executes.
    auto fresh = db_.pool(GetParam());
    auto tx = fresh->begin();
    ASSERT_TRUE(tx.ok());
    const sql::Statement select{"test.batch_select", "", "SELECT NAME FROM CONFIG.BATCH", {}};
    auto prepared = tx.value().prepare(select);
    ASSERT_FALSE(prepared.ok());
    EXPECT_NE(prepared.error().message.find("BATCH"), std::string::npos) << prepared.error().message;
}

TEST_P(TransactionTest, BeginFailsWhenTheDatabaseCannotBeReached) {
    sql::Config nowhere = db_.config(GetParam());
    nowhere.server = (db_.folder() / "missing").string();
    auto pool = sql::Pool::open(nowhere);
    ASSERT_TRUE(pool.ok());
    auto tx = pool.value()->begin();
    ASSERT_FALSE(tx.ok());
    EXPECT_FALSE(tx.error().message.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, TransactionTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
