// The back-office review list: order, Thai dates and times, lookups that miss, the type
// choice, and a failing query.
#include <gtest/gtest.h>

#include "reviews_site.hpp"
#include "templates/value.hpp"

using namespace reviews_testing;

namespace {


// The page data of the list as the dispatcher would get it; nothing when it cannot be read now.
std::optional<rendering::PageData> list_page(const web::App& app) {
    const http::Request request;
    rendering::PageResult result = reviews::review_list({app, request, {}});
    if (result.unavailable()) return std::nullopt;
    return std::move(result.data());
}

// Gives a pointer into data, or null when no entry has that name; the pointer is good only while
// data lives.
const tmpl::Value* key(const rendering::PageData& data, std::string_view name) {
    for (const auto& [k, v] : data) {
        if (k == name) return &v;
    }
    return nullptr;
}

// Every field of every record of a list value, as text.
Table records(const tmpl::Value* list) {
    Table out;
    // A missing list gives the same empty table as an empty list, so a test that must tell the two
    // apart checks key for null first.
    if (!list) return out;
    for (const tmpl::Value& record : list->as_list()) {
        std::vector<std::string> cells;
        for (const tmpl::Value& field : record.fields()) cells.push_back(tmpl::text_of(field));
        out.push_back(std::move(cells));
    }
    return out;
}

class ReviewPageTest : public ::testing::Test {
protected:
    // The rows are picked for their gaps: E004 has no FNAME, and two of the four types have a NULL
    // in one column, which leaves VR and NW to be listed.
    ReviewPageTest() {
        s_.site.db().run(
            "INSERT INTO TARVODB.EMPLOYEE (EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK, EM_STATUS) "
            "VALUES ('E001', 'somchai', '8850001', 'pw', 'นาย', 'สมชาย', 'ใจดี', 'ชาย', 'NM'),"
            "       ('E004', 'nofname', '8850004', 'pw', 'นาย', NULL, 'ไร้ชื่อ', 'ไร้', 'NM');"
            "INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES "
            "('VR', 'วิดีโอรีวิว'), ('X1', NULL), (NULL, 'ไม่มีรหัส'), ('NW', 'ข่าว <ใหม่>')");
    }
    ReviewSite s_;
};

TEST_F(ReviewPageTest, ListsEveryReviewNewestFirstWithThaiDatesAndLookups) {
    s_.site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW "
        "(PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, US_NAMEEDIT, PR_DATE, PR_TIME) VALUES "
        "(3, 'shown', 'd3', 'https://youtu.be/a', 'O', 'VR', 'somchai', NULL, '2025-01-05', '14:05:09'),"
        "(5, 'hidden', 'd5', 'u5', 'C', 'ZZ', 'ghost', 'somchai', '2024-02-29', '00:00:00'),"
        "(8, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
        "(9, 'first day', '', '', 'O', 'NW', 'nofname', '', '0001-01-01', '00:00:01')");
    auto data = list_page(s_.site.app());
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->size(), 2u);

    // PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_IMG, PR_YT_ID, PR_STATUS, US_NAME, PR_DATE, PR_TIME, PR_TYPE,
    // PNT_TYPENAME, US_NAMEEDIT, FNAME
    EXPECT_EQ(records(key(*data, "ProductReviews")),
              (Table{
                  {"9", "first day", "", "", "", "", "O", "nofname", "", "00:00 น.", "NW", "ข่าว <ใหม่>", "", ""},
                  {"8", "", "", "", "", "", "", "", "", "", "", "", "", ""},
                  // midnight is the zero instant: no time shown; no type row, no employee row
                  {"5", "hidden", "d5", "u5", "", "", "C", "ghost", "29 กุมภาพันธ์ 2567", "", "ZZ", "", "somchai", ""},
                  {"3", "shown", "d3", "https://youtu.be/a", "", "", "O", "somchai", "5 มกราคม 2568", "14:05 น.", "VR",
                   "วิดีโอรีวิว", "", "สมชาย"},
              }));
    // Types with a NULL in either column are left out; the rest in the table's order.
    EXPECT_EQ(records(key(*data, "NewsTypes")), (Table{{"VR", "วิดีโอรีวิว"}, {"NW", "ข่าว <ใหม่>"}}));
}

TEST_F(ReviewPageTest, ASavedReviewIsListedWithTheThaiFormsOfTheClockWhenSaved) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    } cases[] = {
        {2025, 1, 5, 14, 5, 9, "5 มกราคม 2568", "14:05 น."},
        {2024, 12, 31, 0, 0, 0, "31 ธันวาคม 2567", ""},  // saved at exactly midnight
        {2025, 1, 1, 0, 0, 59, "1 มกราคม 2568", "00:00 น."},
    };
    // A fresh site for each case keeps the list at one review, so row 0 is the one just saved.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        ReviewSite s;
        // Replaces the time set by the ReviewSite constructor, and must come before the post
        // because the save takes its date and time from this clock.
        s.site.set_clock(testing_support::TestSite::local_time(c.year, c.month, c.day, c.hour, c.minute, c.second));
        ASSERT_EQ(s.post_form(kSave, {{"PR_NAME", "ใหม่"}}).status, 200);
        auto data = list_page(s.site.app());
        ASSERT_TRUE(data.has_value());
        Table listed = records(key(*data, "ProductReviews"));
        ASSERT_EQ(listed.size(), 1u);
        // Cells are picked by position in the record: 1 is PR_NAME, 7 US_NAME, 8 PR_DATE and 9
        // PR_TIME.
        EXPECT_EQ(listed[0][1], "ใหม่");
        EXPECT_EQ(listed[0][7], "somchai");
        EXPECT_EQ(listed[0][8], c.date);
        EXPECT_EQ(listed[0][9], c.time);
    }
}

TEST_F(ReviewPageTest, NoReviewsIsAnEmptyList) {
    auto data = list_page(s_.site.app());
    ASSERT_TRUE(data.has_value());
    // Checked on the pointer because records would turn a missing list into an empty table too.
    ASSERT_NE(key(*data, "ProductReviews"), nullptr);
    EXPECT_TRUE(key(*data, "ProductReviews")->as_list().empty());
    EXPECT_EQ(records(key(*data, "NewsTypes")).size(), 2u);
}

// Staff must not take an empty list for an empty table: the page answers 503 to be asked
// again.
TEST_F(ReviewPageTest, AFailingReviewQueryMakesThePageUnavailable) {
    s_.add_reviews();
    ASSERT_TRUE(list_page(s_.site.app()).has_value());
    s_.site.db().run("DROP TABLE CONFIG.NEWPXR_PRODUCT_REVIEW");
    EXPECT_FALSE(list_page(s_.site.app()).has_value());
}

}  // namespace
