// The batch write and the failure guard on real databases: all or nothing, whichever way
// the batch's scope is left, and a guard that answers an unexpected failure only after
// the batch has let go of its transaction.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue_admin/batch.hpp"
#include "web/guard.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "log/log.hpp"
#include "support/sql_fixture.hpp"

namespace {

using sql::testing::Backend;

// Compared byte for byte, down to the space after the comma. The guard appends it to the body that
// is already there, so the tests expect either this text alone or their own prefix followed by it.
const std::string kPanicReply = R"({"success":false, "message":"Internal Server Panic"})";

// Each case runs once per backend on its own databases, so a count of rows starts from zero. The
// batches under test run on pool_, and the checks go through the same pool but outside the batch,
// so they see only what was committed.
class BatchTest : public ::testing::TestWithParam<Backend> {
protected:
    BatchTest() : pool_(db_.pool(GetParam())) {
        // Makes one chosen item fail inside the database. ABORT undoes only the failing statement
        // and leaves the transaction open, so an empty table afterwards shows that the batch
        // itself rolled back. The quotes in the text check that the message arrives unaltered.
        db_.run(
            "CREATE TRIGGER CONFIG.fail_bad BEFORE INSERT ON NEWPXR_PRODUCTDATAUPDATE_FML "
            "WHEN NEW.FML_NO = 'BAD' BEGIN SELECT RAISE(ABORT, 'boom \"quoted\"'); END");
    }

    // Counts committed rows of every family, whoever wrote them. A failed query gives -1, which no
    // test expects, so it can't pass for an empty table.
    std::int64_t families() {
        auto rows = pool_->query("", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML");
        EXPECT_TRUE(rows.ok()) << rows.error().message;
        return rows.ok() ? rows.value()[0].integer(0) : -1;
    }
    // A write outside any batch: fails with "database is locked" while a batch still holds
    // its transaction.
    void expect_pool_writable() {
        // The key differs from those built by family(), so this leaves one extra row behind. Call
        // families() first when expecting zero, or count this row in.
        auto done = catalogue_admin::upsert_family_status(*pool_, {"YMH", "Z01", "002"}, "O");
        EXPECT_TRUE(done.ok()) << done.error().message;
    }

    // Must stay above pool_: members are initialised in declaration order, and the constructor
    // takes the pool from db_.
    sql::testing::Databases db_;
    std::shared_ptr<sql::Pool> pool_;
};

const std::vector<std::string> kGood = {"F01", "F02", "F03"};
// The failing item stands in the middle: F01 has succeeded and must be undone, F03 must not be
// tried.
const std::vector<std::string> kSecondFails = {"F01", "BAD", "F03"};

// Turns one item into the parameters of the family upsert, and has the shape exec_each wants for
// its second argument. Only the family code varies, so different items give different rows.
sql::Params family(const std::string& fml) { return catalogue_admin::upsert_params(catalogue_admin::FamilyKey{"HON", fml, "002"}, "C"); }

TEST_P(BatchTest, CommitKeepsEveryItem) {
    {
        auto batch = catalogue_admin::Batch::begin(*pool_);
        ASSERT_TRUE(batch.ok()) << batch.error().message;
        ASSERT_TRUE(batch->prepare(catalogue_admin::family_status_upsert()).ok());
        // The result is empty when every item succeeded; otherwise it holds the index and error of
        // the item that failed.
        EXPECT_FALSE(batch->exec_each(kGood, family));
        ASSERT_TRUE(batch->commit().ok());
        (void)batch->rollback();  // after a commit it undoes nothing
    }
    // Counted after the scope has closed, so neither the late rollback nor the batch's destructor
    // may have removed the three rows.
    EXPECT_EQ(families(), 3);
}

TEST_P(BatchTest, TheFirstFailingItemStopsTheBatchAndNothingStays) {
    std::vector<std::string> asked;
    {
        auto batch = catalogue_admin::Batch::begin(*pool_);
        ASSERT_TRUE(batch.ok());
        ASSERT_TRUE(batch->prepare(catalogue_admin::family_status_upsert()).ok());
        // Records each item as its parameters are requested. Since F03 is never recorded,
        // parameters are built item by item and not for the whole list beforehand.
        auto failed = batch->exec_each(kSecondFails, [&](const std::string& fml) {
            asked.push_back(fml);
            return family(fml);
        });
        ASSERT_TRUE(failed);
        // The index counts from zero: F01 is 0, BAD is 1.
        EXPECT_EQ(failed->index, 1u);
        EXPECT_NE(failed->error.message.find("boom \"quoted\""), std::string::npos) << failed->error.message;
        EXPECT_EQ(asked, (std::vector<std::string>{"F01", "BAD"}));  // F03 never ran
    }
    EXPECT_EQ(families(), 0);
    expect_pool_writable();
}

TEST_P(BatchTest, LeavingWithoutCommitUndoesPreparedAndUnpreparedSteps) {
    {
        auto batch = catalogue_admin::Batch::begin(*pool_);
        ASSERT_TRUE(batch.ok());
        ASSERT_TRUE(batch->prepare(catalogue_admin::family_status_upsert()).ok());
        ASSERT_TRUE(batch->exec(family("F01")).ok());
        // This form brings its own statement and leaves the prepared one aside. Both writes belong
        // to the same transaction, so leaving the scope must undo the two together.
        ASSERT_TRUE(batch->exec(catalogue_admin::model_setting_upsert(catalogue_admin::ModelSetting::PdStatus),
                                catalogue_admin::upsert_params(catalogue_admin::ModelKey{"NF110", "HON", "002"}, "C"))
                        .ok());
    }
    EXPECT_EQ(families(), 0);
    // families() reads only the family table, so the model write needs a count of its own.
    auto models = pool_->query("", "SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE");
    ASSERT_TRUE(models.ok());
    EXPECT_EQ(models.value()[0].integer(0), 0);
    expect_pool_writable();
}

TEST_P(BatchTest, AnExplicitRollbackEndsTheBatchAtOnce) {
    // No inner scope here, unlike the tests above: the batch must outlive its rollback so that the
    // calls after it can be checked.
    auto batch = catalogue_admin::Batch::begin(*pool_);
    ASSERT_TRUE(batch.ok());
    ASSERT_TRUE(batch->prepare(catalogue_admin::family_status_upsert()).ok());
    ASSERT_TRUE(batch->exec(family("F01")).ok());
    ASSERT_TRUE(batch->rollback().ok());
    // The connection is free again while the batch object still exists.
    expect_pool_writable();
    // The statement was prepared before the rollback, yet it can't be used any more: an ended
    // batch refuses both further steps and a commit.
    EXPECT_FALSE(batch->exec(family("F02")).ok());
    EXPECT_FALSE(batch->commit().ok());
    EXPECT_EQ(families(), 1);  // only the write outside the batch
}

TEST_P(BatchTest, PreparingAndExecutingReportFailuresAsValues) {
    db_.run("DROP TABLE CONFIG.NEWPXR_PRODUCT_TYPE");
    // A new connection: one opened before the drop finds out only when it executes.
    auto fresh = db_.pool(GetParam());
    auto batch = catalogue_admin::Batch::begin(*fresh);
    ASSERT_TRUE(batch.ok());
    // Executing before preparing gives an error value rather than an exception, and the batch can
    // still be asked to prepare afterwards.
    auto unprepared = batch->exec(family("F01"));
    ASSERT_FALSE(unprepared.ok());
    EXPECT_EQ(unprepared.error().message, "the batch has no prepared statement");

    // The two texts name the same table in different ways. The check below looks only for the part
    // they share, so it holds whichever one a backend uses.
    sql::Statement missing{"test.missing_table", "SELECT PT_NO FROM CONFIG.dbo.NEWPXR_PRODUCT_TYPE",
                           "SELECT PT_NO FROM CONFIG.NEWPXR_PRODUCT_TYPE"};
    auto prepared = batch->prepare(missing);
    ASSERT_FALSE(prepared.ok());
    EXPECT_NE(prepared.error().message.find("NEWPXR_PRODUCT_TYPE"), std::string::npos) << prepared.error().message;
}

TEST_P(BatchTest, BeginFailsWhenTheDatabaseCannotBeReached) {
    sql::Config nowhere = db_.config(GetParam());
    // Points into a folder that was never created. Opening the pool is still expected to succeed,
    // so it is begin() that has to report the failure.
    nowhere.server = (db_.folder() / "missing").string();
    auto pool = sql::Pool::open(nowhere);
    ASSERT_TRUE(pool.ok());
    auto batch = catalogue_admin::Batch::begin(*pool.value());
    ASSERT_FALSE(batch.ok());
    EXPECT_FALSE(batch.error().message.empty());
}

// The guard around a handler's rest: a step that throws part way through a batch.
TEST_P(BatchTest, TheGuardAnswersAFailureAfterTheBatchRolledBack) {
    logging::Capture log;
    http::Response response;
    // Starts at a value the lambda never assigns: -2 afterwards means the throw skipped the
    // assignment, -1 would mean the loop ran to its end.
    std::int64_t families_seen_by_guard = -2;
    web::guarded("bulk_demo", response, [&] {
        auto batch = catalogue_admin::Batch::begin(*pool_);
        // A failed ASSERT in here returns from the lambda only, so the checks after the guarded
        // call would still run.
        ASSERT_TRUE(batch.ok());
        ASSERT_TRUE(batch->prepare(catalogue_admin::family_status_upsert()).ok());
        // One item for a loop of two rounds: round 0 writes F01, and in round 1 at(1) throws
        // before exec is called. Unwinding then destroys the batch, which has to undo F01.
        const std::vector<std::string> items = {"F01"};
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(batch->exec(family(items.at(i))).ok());  // i == 1 throws std::out_of_range
        }
        families_seen_by_guard = -1;  // never reached
    });
    EXPECT_EQ(families_seen_by_guard, -2);
    // Nothing in the lambda touches the response, so these are its initial status and headers: the
    // guard changes only the body.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, kPanicReply);
    EXPECT_TRUE(response.headers.get("Content-Type").empty());
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("🔥 Panic in bulk_demo: ")) << lines[0];
    EXPECT_NE(lines[0].find("range"), std::string::npos) << lines[0];  // what() of std::out_of_range
    EXPECT_EQ(families(), 0);
    expect_pool_writable();
}

// Without this the TEST_P cases above would not run. The suite covers the backends reported as
// available, and backend_name labels each run.
INSTANTIATE_TEST_SUITE_P(Backends, BatchTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

TEST(Guard, AddsItsReplyToWhatWasWrittenAndKeepsTheStatus) {
    struct Case {
        const char* what;
        std::function<void()> step;
        std::string description;
    } const cases[] = {
        {"logic error", [] { throw std::logic_error("entry list changed while writing"); },
         "entry list changed while writing"},
        {"not a standard exception", [] { throw 42; }, "unknown failure (not a standard exception)"},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so the comparison with a single-line list isn't disturbed by
        // the case before.
        logging::Capture log;
        http::Response response;
        // Differs from the 200 an untouched response has, so a guard that reset the status would
        // be noticed.
        response.status = 202;
        response.headers.set("Content-Type", "application/json");
        web::guarded("bulk_demo", response, [&] {
            // Written before the throw, to show that the reply is added after a partial body and
            // doesn't replace it.
            response.body = "partial";
            c.step();
        });
        EXPECT_EQ(response.status, 202) << c.what;
        EXPECT_EQ(response.headers.get("Content-Type"), "application/json") << c.what;
        EXPECT_EQ(response.body, "partial" + kPanicReply) << c.what;
        EXPECT_EQ(log.lines(), std::vector<std::string>{"🔥 Panic in bulk_demo: " + c.description}) << c.what;
    }
}

TEST(Guard, DoesNothingWhenTheRestSucceeds) {
    logging::Capture log;
    http::Response response;
    web::guarded("bulk_demo", response, [&] { response.body = "{\"success\":true}"; });
    EXPECT_EQ(response.body, "{\"success\":true}");
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
