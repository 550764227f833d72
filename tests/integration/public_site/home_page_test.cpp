// The home page's data: the latest news, video reviews and promotions, their forms and
// limits, and what a failing query leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "public_site/home_page.hpp"
#include "site_fixture.hpp"
#include "templates/value.hpp"

using namespace testing_support;

namespace {

using Table = std::vector<std::vector<std::string>>;

// The home page's data as its route gets it; nothing when it cannot be read now.
std::optional<rendering::PageData> home(const web::App& app) {
    // Calls the page function directly with a default request, so no routing is involved. An
    // unavailable result becomes nullopt, which keeps it apart from a page whose lists are merely
    // empty; data() is taken after that check.
    const http::Request request;
    rendering::PageResult result = public_site::home_page({app, request, {}});
    if (result.unavailable()) return std::nullopt;
    return std::move(result.data());
}

// The named fields of every record of a page key's list, as text; the key must be set.
Table fields(const rendering::PageData& data, std::string_view key, const std::vector<std::string>& names) {
    for (const auto& [k, v] : data) {
        if (k != key) continue;
        Table out;
        for (const tmpl::Value& record : v.as_list()) {
            std::vector<std::string> cells;
            for (const std::string& name : names) {
                // A field the record lacks shows as "<no field>", so it cannot pass for one that
                // is present but empty.
                const tmpl::Value* field = record.find(name);
                cells.push_back(field ? tmpl::text_of(*field) : "<no field>");
            }
            out.push_back(std::move(cells));
        }
        return out;
    }
    // A missing key is a test failure and not just an empty table. Otherwise a test that expects
    // no promotions would pass on a page without PromoList.
    ADD_FAILURE() << "no key " << key;
    return {};
}

// Keeps the order of the page data, so comparing the result checks the order of the keys as well
// as their names.
std::vector<std::string> keys(const rendering::PageData& data) {
    std::vector<std::string> out;
    for (const auto& entry : data) out.push_back(entry.first);
    return out;
}

// The values are one or more SQL tuples in the column order below. Mind the two status columns:
// PN_STATUS, the seventh, holds the group (PN, ON, S or P), while PN_STATUSCLOSE, the ninth, tells
// open O, pinned P and closed C apart. A P therefore means a promotion in one and a pinned item in
// the other.
void insert_news(TestSite& site, const std::string& values) {
    site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, "
        "PN_TYPE, PN_STATUSCLOSE, PN_DATEEDIT, PN_TIMEEDIT) VALUES " +
        values);
}

// Takes SQL tuples in the column order below. PR_STATUS, the fifth, is O for a shown review and C
// for a hidden one.
void insert_reviews(TestSite& site, const std::string& values) {
    site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, PR_DATE, "
        "PR_TIME) VALUES " +
        values);
}

// The order of these names is the order of the cells in the expected tables, so a change here
// means changing those rows too.
const std::vector<std::string> kNewsFields{"PN_ID", "PN_NAME", "PN_DETAIL", "PN_IMG_1", "PN_DATE",
                                           "PN_DATEEDIT", "PN_TIME", "PNT_TYPENAME", "PN_STATUS", "US_NAME"};
const std::vector<std::string> kVideoFields{"PR_ID",    "PR_NAME",      "PR_DETAIL", "PR_URL",  "PR_STATUS",
                                            "PR_YT_ID", "PR_IMG",       "PNT_TYPENAME", "PR_DATE", "PR_TIME"};
const std::vector<std::string> kPromoFields{"PN_ID", "PN_NAME", "PN_IMG_1", "PN_STATUS", "PN_DATEEDIT", "PN_DATE"};

class HomePageTest : public ::testing::Test {
protected:
    // Names just the types EV and VR. Rows stored with the type ZZ or NULL therefore come out with
    // an empty PNT_TYPENAME.
    HomePageTest() {
        site_.db().run(
            "INSERT INTO CONFIG.NEWPXR_PN_TYPE (PNT_TYPE, PNT_TYPENAME) VALUES "
            "('EV', 'รถไฟฟ้า'), ('VR', 'วิดีโอรีวิว')");
    }
    TestSite site_;
};

TEST_F(HomePageTest, ShorterListsWhenFewerRowsMatch) {
    insert_news(site_, "(1, 'ข่าว', 'สรุป', 'n1.jpg', '2024-03-05', '14:05:09', 'PN', 'EV', 'O', 'x', 'y')");
    insert_reviews(site_, "(1, 'รีวิว', '', 'https://youtu.be/abc', 'O', 'VR', '2024-03-05', '09:00:00')");
    auto data = home(site_.app());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(keys(*data), (std::vector<std::string>{"NewsList", "VideoReviews", "PromoList"}));
    EXPECT_EQ(fields(*data, "NewsList", {"PN_ID"}).size(), 1u);
    EXPECT_EQ(fields(*data, "VideoReviews", {"PR_ID"}).size(), 1u);
    EXPECT_EQ(fields(*data, "PromoList", {"PN_ID"}).size(), 0u);
}

TEST_F(HomePageTest, NewsAreTheThreeLatestOpenOrPinnedItemsOfTheNewsGroups) {
    // Item 3 is closed, and items 4 and 6 are of groups the news list does not take. The remaining
    // three come by falling PN_ID, not by date: item 2 has no date and still stands between 5 and
    // 1.
    insert_news(site_,
                "(1, 'oldest open', 'd1', 'n1.jpg', '2024-01-01', '08:00:00', 'PN', 'EV', 'O', NULL, NULL),"
                "(2, 'pinned, no date', 'd2', NULL, NULL, NULL, 'S', 'ZZ', 'P', NULL, NULL),"
                "(3, 'closed', 'd3', 'n3.jpg', '2024-01-03', '08:00:00', 'ON', 'EV', 'C', NULL, NULL),"
                "(4, 'a promotion', NULL, 'p4.jpg', '2024-01-04', '08:00:00', 'P', NULL, 'O', NULL, NULL),"
                "(5, 'midnight', NULL, NULL, '2024-12-31', '00:00:00', 'ON', NULL, 'O', '2025-02-02', '10:00'),"
                "(6, 'other group', 'd6', NULL, '2024-01-06', '08:00:00', 'XX', 'EV', 'O', NULL, NULL)");
    auto data = home(site_.app());
    ASSERT_TRUE(data.has_value());
    // Dates are written with the Thai month and the Buddhist year, 2024 + 543 = 2567, and times
    // lose their seconds. PN_DATEEDIT repeats the news date: item 5 was edited on 2025-02-02, yet
    // shows 31 December in both places. Midnight stays "00:00", while a missing time is empty.
    EXPECT_EQ(fields(*data, "NewsList", kNewsFields),
              (Table{
                  {"5", "midnight", "", "", "31 ธันวาคม 2567", "31 ธันวาคม 2567", "00:00", "", "", ""},
                  {"2", "pinned, no date", "d2", "", "", "", "", "", "", ""},
                  {"1", "oldest open", "d1", "n1.jpg", "1 มกราคม 2567", "1 มกราคม 2567", "08:00", "รถไฟฟ้า", "", ""},
              }));

    // A fourth matching item pushes the oldest out.
    insert_news(site_, "(8, 'newest', NULL, NULL, '2025-01-05', '14:05:09', 'S', 'EV', 'P', NULL, NULL)");
    auto more = home(site_.app());
    ASSERT_TRUE(more.has_value());
    EXPECT_EQ(fields(*more, "NewsList", {"PN_ID", "PN_DATE", "PN_TIME"}),
              (Table{{"8", "5 มกราคม 2568", "14:05"}, {"5", "31 ธันวาคม 2567", "00:00"}, {"2", "", ""}}));
}

TEST_F(HomePageTest, VideoReviewsAreTheThreeLatestShownWithTheirVideoIdsAndPictures) {
    // Review 4 is hidden and review 1 is the fourth by falling PR_ID, which leaves 5, 3 and 2.
    insert_reviews(site_,
                   "(1, 'too old', '', 'https://youtu.be/old', 'O', 'VR', '2024-01-01', '08:00:00'),"
                   "(2, 'other site', 'd2', 'https://vimeo.com/12345', 'O', 'ZZ', NULL, NULL),"
                   "(3, 'short link', '', 'https://youtu.be/sh0rt?si=share', 'O', 'VR', '2024-01-03', '00:00:00'),"
                   "(4, 'hidden', '', 'https://youtu.be/hidden', 'C', 'VR', '2024-01-04', '08:00:00'),"
                   "(5, 'watch link', NULL, 'https://www.youtube.com/watch?v=w4tch&t=42s', 'O', NULL, NULL, NULL)");
    auto data = home(site_.app());
    ASSERT_TRUE(data.has_value());
    // The video id is read from both link forms without the parameters after it: "sh0rt?si=share"
    // gives sh0rt and "v=w4tch&t=42s" gives w4tch. A link to another site has no id and gets the
    // fixed picture images/page4.jpg. PR_DATE and PR_TIME are empty even for review 3, which has
    // both stored.
    EXPECT_EQ(fields(*data, "VideoReviews", kVideoFields),
              (Table{
                  {"5", "watch link", "", "https://www.youtube.com/watch?v=w4tch&t=42s", "O", "w4tch",
                   "https://img.youtube.com/vi/w4tch/maxresdefault.jpg", "", "", ""},
                  {"3", "short link", "", "https://youtu.be/sh0rt?si=share", "O", "sh0rt",
                   "https://img.youtube.com/vi/sh0rt/maxresdefault.jpg", "วิดีโอรีวิว", "", ""},
                  {"2", "other site", "d2", "https://vimeo.com/12345", "O", "", "images/page4.jpg", "", "", ""},
              }));
}

TEST_F(HomePageTest, PromotionsAreTheFourOpenOnesEditedLast) {
    // The order is by edit date and then edit time, latest first: 13 leads by its date although it
    // has no time, and 17:30 puts 11 before 10. Item 14 has no edit date, comes last and falls
    // outside the four; 15 is closed and 16 belongs to another group.
    insert_news(site_,
                "(10, 'morning', NULL, 'p10.jpg', '2024-01-01', '08:00:00', 'P', NULL, 'O', '2025-01-05', '09:00'),"
                "(11, 'evening', NULL, 'p11.jpg', '2024-01-01', '08:00:00', 'P', NULL, 'O', '2025-01-05', '17:30'),"
                "(12, 'day before', NULL, NULL, '2024-01-01', '08:00:00', 'P', NULL, 'O', '2025-01-04', '23:59'),"
                "(13, 'no edit time', NULL, 'p13.jpg', NULL, NULL, 'P', NULL, 'O', '2025-01-06', NULL),"
                "(14, 'never edited', NULL, 'p14.jpg', NULL, NULL, 'P', NULL, 'O', NULL, NULL),"
                "(15, 'closed', NULL, 'p15.jpg', NULL, NULL, 'P', NULL, 'C', '2025-12-31', '23:59'),"
                "(16, 'a news item', NULL, NULL, NULL, NULL, 'PN', NULL, 'O', '2025-12-31', '23:59')");
    auto data = home(site_.app());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(fields(*data, "PromoList", kPromoFields),
              (Table{
                  {"13", "no edit time", "p13.jpg", "P", "", ""},
                  {"11", "evening", "p11.jpg", "P", "", ""},
                  {"10", "morning", "p10.jpg", "P", "", ""},
                  {"12", "day before", "", "P", "", ""},
              }));
    // Item 16 is the news list's, the promotions' never.
    EXPECT_EQ(fields(*data, "NewsList", {"PN_ID"}), (Table{{"16"}}));
}

// The three lists are the page: without any one of them it is unavailable (503), never a
// home page without its news, reviews or promotions.
TEST_F(HomePageTest, AnyListThatCannotBeReadMakesThePageUnavailable) {
    // Each fault breaks one of the three lists, and any one of them must be enough to lose the
    // page.
    for (const char* fault : {
             "DROP TABLE CONFIG.NEWPXR_PROMOTION_NEWS",
             "DROP TABLE CONFIG.NEWPXR_PRODUCT_REVIEW",
             // A column only the promotions' query reads.
             "ALTER TABLE CONFIG.NEWPXR_PROMOTION_NEWS RENAME COLUMN PN_TIMEEDIT TO moved_away",
         }) {
        // Adds the SQL statement to any failure message, since the assertions in the loop look the
        // same for every fault.
        SCOPED_TRACE(fault);
        // Each fault needs a site of its own; on a shared one the first dropped table would make
        // the page unavailable for all later faults.
        TestSite site;
        insert_news(site, "(2, 'โปร', NULL, 'p2.jpg', NULL, NULL, 'P', NULL, 'O', '2025-01-05', '10:00')");
        // Shows that the page can be read before the fault, so its loss afterwards is due to the
        // statement and not to the setup.
        ASSERT_TRUE(home(site.app()).has_value());
        site.db().run(fault);
        EXPECT_FALSE(home(site.app()).has_value());
    }
}

}  // namespace
