// The settings upsert on every backend: first writes insert with the right extra columns,
// later writes update whatever trailing blanks the keys carry, batches run prepared inside
// a transaction, and concurrent writers of one key leave one row.
#include "catalogue_admin/settings_upsert.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using catalogue_admin::FamilySettings;
using catalogue_admin::ModelSetting;
using catalogue_admin::ModelSettings;
using sql::testing::Backend;

// Parameterised by backend: GoogleTest builds a new fixture object for each test and backend pair,
// and SetUp takes the pool for that backend, so one test body checks every SQL dialect.
class SettingsUpsert : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { pool = db.pool(GetParam()); }

    // Model rows as "tech|brand|serie|PT_NO|PD_STATUS|PD_IMG" with NULL shown as "-".
    std::vector<std::string> model_rows() {
        const char* text = "SELECT PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, PD_IMG "
                           "FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE ORDER BY rowid";
        return rows_of(text);
    }

    std::vector<std::string> family_rows() {
        return rows_of("SELECT BRAND_NO, FML_NO, SERIE_NO, FML_STATUS FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML ORDER BY rowid");
    }

    // Both row helpers end here, so every expected row in these tests is one string with columns
    // joined by "|" in SELECT order.
    std::vector<std::string> rows_of(const char* text) {
        auto rows = pool->query(text, text);
        // ASSERT_TRUE returns without a value and so can't be used in a function that returns a
        // vector. The failure is recorded here and an empty list goes back, so even a test that
        // expects no rows still fails when the query does.
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message);
        std::vector<std::string> out;
        if (!rows.ok()) return out;
        for (const auto& row : rows.value()) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c) line += '|';
                // NULL is asked for before the text is read, which keeps an empty text ("") apart
                // from NULL ("-") in the comparison.
                line += row.is_null(c) ? std::string("-") : row.text(c);
            }
            out.push_back(line);
        }
        return out;
    }

    // Declared before the pool: members are destroyed in reverse order, so the fixture lets go of
    // its pool pointer before the databases go.
    sql::testing::Databases db;
    std::shared_ptr<sql::Pool> pool;
};

TEST_P(SettingsUpsert, FirstWriteInsertsWithWhatEachColumnImplies) {
    // Every setting given: each statement writes its own column only.
    const ModelSettings wave{"WAVE110", "HON", "002", "MN-S", "C", "pd_wave.png"};
    // All three settings in wave are filled, so a statement that wrote a neighbour's column would
    // show. The status case must leave PT_NO and PD_IMG NULL although "MN-S" and "pd_wave.png"
    // were passed along.
    struct Case {
        ModelSetting column;
        const char* row;  // a status write sets nothing else; a type or picture write also shows the model
    };
    const Case cases[] = {
        {ModelSetting::PdStatus, "WAVE110|HON|002|-|C|-"},
        {ModelSetting::PtNo, "WAVE110|HON|002|MN-S|O|-"},
        {ModelSetting::PdImg, "WAVE110|HON|002|-|O|pd_wave.png"},
    };
    for (const Case& c : cases) {
        // Emptying the table makes each case an insert. Without it the type write would find the
        // row of the status case and leave its "C", where an insert gives "O".
        db.run("DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE");
        auto done = catalogue_admin::upsert_model_setting(*pool, c.column, wave);
        ASSERT_TRUE(done.ok()) << done.error().message;
        EXPECT_EQ(done.value(), 1);
        EXPECT_EQ(model_rows(), std::vector<std::string>{c.row}) << c.row;
    }

    // The braces fill brand, family, series and status in that order. A family row has no further
    // columns, so nothing is implied here.
    auto family = catalogue_admin::upsert_family_status(*pool, {"HON", "WAVE", "002", "C"});
    ASSERT_TRUE(family.ok()) << family.error().message;
    EXPECT_EQ(family_rows(), std::vector<std::string>{"HON|WAVE|002|C"});
}

TEST_P(SettingsUpsert, LaterWritesChangeOnlyTheirColumn) {
    const ModelSettings key{"WAVE110", "HON", "002"};
    ModelSettings status = key, type = key, picture = key;
    status.PD_STATUS = "C";
    type.PT_NO = "A";
    picture.PD_IMG = "x.jpg";
    // The status goes first so that its "C" is at stake in the two writes after it. Were the type
    // written first, the row would start as "O" and the later status write would hide any damage.
    ASSERT_TRUE(catalogue_admin::upsert_model_setting(*pool, ModelSetting::PdStatus, status).ok());
    ASSERT_TRUE(catalogue_admin::upsert_model_setting(*pool, ModelSetting::PtNo, type).ok());
    ASSERT_TRUE(catalogue_admin::upsert_model_setting(*pool, ModelSetting::PdImg, picture).ok());
    // The type write found the row, so the hidden model stays hidden.
    EXPECT_EQ(model_rows(), std::vector<std::string>{"WAVE110|HON|002|A|C|x.jpg"});
}

TEST_P(SettingsUpsert, KeysMatchWhateverTrailingBlanksEitherSideCarries) {
    // Stored with blanks, written without them.
    db.run("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PD_STATUS) "
           "VALUES ('WAVE110  ', 'HON ', '002', 'O');"
           "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML (BRAND_NO, FML_NO, SERIE_NO, FML_STATUS) "
           "VALUES ('HON', 'WAVE', '002', 'O')");
    auto model = catalogue_admin::upsert_model_setting(*pool, ModelSetting::PdStatus,
                                                       {.PRODUCT_TECHNAME = "WAVE110", .BRAND_NO = "HON",
                                                        .SERIE_NO = "002", .PD_STATUS = "C"});
    ASSERT_TRUE(model.ok()) << model.error().message;
    // Only PD_STATUS moved from O to C. The key columns keep the blanks they were stored with, and
    // the single row shows that "WAVE110" matched "WAVE110  " instead of being inserted beside it.
    EXPECT_EQ(model_rows(), std::vector<std::string>{"WAVE110  |HON |002|-|C|-"});

    // Stored without blanks, written with them.
    auto family = catalogue_admin::upsert_family_status(*pool, {"HON  ", "WAVE ", "002   ", "C"});
    ASSERT_TRUE(family.ok()) << family.error().message;
    EXPECT_EQ(family_rows(), std::vector<std::string>{"HON|WAVE|002|C"});

    // A new key keeps its blanks as sent.
    ASSERT_TRUE(catalogue_admin::upsert_family_status(*pool, {" YMH ", "FINO", "002", "O"}).ok());
    // The outer parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_EQ(family_rows(), (std::vector<std::string>{"HON|WAVE|002|C", " YMH |FINO|002|O"}));
}

TEST_P(SettingsUpsert, RunsPreparedInsideATransaction) {
    {
        // The inner scope ends the statement and then the transaction, in reverse order of
        // declaration, before family_rows() reads through the pool.
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok()) << tx.error().message;
        auto prepared = tx.value().prepare(catalogue_admin::family_status_upsert());
        ASSERT_TRUE(prepared.ok()) << prepared.error().message;
        // WAVE comes twice so that the third run must find a row its own uncommitted transaction
        // inserted. A plain insert would leave three rows or break a key.
        for (const char* fml : {"WAVE", "CLICK", "WAVE"}) {
            auto done = prepared.value().exec(FamilySettings{"HON", fml, "002", "C"});
            ASSERT_TRUE(done.ok()) << done.error().message;
        }
        ASSERT_TRUE(tx.value().commit().ok());
    }
    EXPECT_EQ(family_rows(), (std::vector<std::string>{"HON|WAVE|002|C", "HON|CLICK|002|C"}));
    {
        // The write in this block succeeds but commit() is never called, so an empty table
        // afterwards can only come from the rollback when tx goes out of scope.
        auto tx = pool->begin();
        ASSERT_TRUE(tx.ok());
        auto prepared = tx.value().prepare(catalogue_admin::model_setting_upsert(ModelSetting::PtNo));
        ASSERT_TRUE(prepared.ok()) << prepared.error().message;
        ASSERT_TRUE(prepared.value().exec(ModelSettings{"WAVE110", "HON", "002", "A"}).ok());
        // Not committed: nothing of the batch stays.
    }
    EXPECT_TRUE(model_rows().empty());
}

TEST_P(SettingsUpsert, ConcurrentWritersOfOneKeyLeaveOneRow) {
    constexpr int kWriters = 50;
    // Threads only count their failures, in an atomic because many may add at once. The total is
    // judged after every thread has been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        // The loop changes i while threads run, so it is copied. The pool and the counter are
        // captured by reference, which holds because the joins come before either leaves scope.
        writers.emplace_back([&, i] {
            // Odd i writes the status and even i the type, while every third i sends "002 " with a
            // blank. Over i = 0 to 5 each column is written under both spellings of the key, so
            // writers race to insert and to match across blanks.
            const ModelSettings row{"WAVE110", "HON", i % 3 ? "002" : "002 ", "A", "C"};
            auto done = catalogue_admin::upsert_model_setting(*pool, i % 2 ? ModelSetting::PdStatus : ModelSetting::PtNo,
                                                              row);
            if (!done.ok()) ++failures;
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures.load(), 0);
    auto rows = model_rows();
    ASSERT_EQ(rows.size(), 1u);
    // Whichever writer inserts, later ones fill in the other column, so "A" and "C" are certain.
    // The whole row isn't compared because the stored series is "002" or "002 ", depending on who
    // came first.
    EXPECT_NE(rows[0].find("|A|C|"), std::string::npos) << rows[0];
}

// Each available backend gets its own run of every test above, labelled by backend_name.
INSTANTIATE_TEST_SUITE_P(Backends, SettingsUpsert, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
