// The back-office promotion and news lists: which entries, in which order, with which
// names and Thai date forms, and what a failing database leaves; the pages through the
// site's route table.
#include <gtest/gtest.h>

#include <optional>

#include "promotions/routes.hpp"
#include "rendering/page.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"
#include "templates/value.hpp"

namespace {

using Table = std::vector<std::vector<std::string>>;
using DataFunction = rendering::PageResult (*)(const rendering::PageCall&);

// Both addresses are the bare form; the page test below appends ".html" and "/" to them.
constexpr const char* kPromotionPage = "/backend_setting/main_promotion";
constexpr const char* kNewsPage = "/backend_setting/main_news";

// A page's data as its route gets it; nothing when it cannot be read now.
std::optional<rendering::PageData> provide(const web::App& app, DataFunction data) {
    // The request is blank and the data function is called directly, so neither the router nor the
    // login gate takes part.
    const http::Request request;
    rendering::PageResult result = data({app, request, {}});
    // An unavailable result has to be sorted out before its data is taken. An empty list still
    // comes back as a value, so the tests can tell "no rows" from "could not read".
    if (result.unavailable()) return std::nullopt;
    return std::move(result.data());
}

// GoogleTest builds a new fixture for each test, so a test may swap the database or change rows
// without affecting the others.
class ListsTest : public ::testing::Test {
protected:
    ListsTest() : site_(testing_support::real_site_folder()) {
        // Routes are registered before the site starts; the page tests request them through its
        // client.
        site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
        site_.start();
        // The rows cover the gaps in the joins: 'ghost' has no employee row, 'malee' has one with
        // a NULL name, and entry 3 uses status 'ON' and type 'T9', which neither lookup table
        // holds. Entry 4, with status 'X', belongs in neither list. Times of '00:00:00' and NULL
        // dates test the blank forms.
        site_.db().run(
            "INSERT INTO TARVODB.EMPLOYEE (EMP_ID, US_NAME, FNAME) VALUES ('E001', 'somchai', 'สมชาย'),"
            " ('E002', 'malee', NULL);"
            "INSERT INTO CONFIG.NEWPXR_PN_STATUS VALUES ('P', 'โปรโมชั่น'), ('PN', 'ข่าวประชาสัมพันธ์'),"
            " ('S', 'ข่าวกิจกรรม'), ('X', NULL), (NULL, 'ไม่มีรหัส');"
            "INSERT INTO CONFIG.NEWPXR_PN_TYPE VALUES ('T1', 'ข่าวทั่วไป'), ('T2', 'รีวิว'), (NULL, 'ไม่มีรหัส');"
            "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_IMG_2, PN_DATE,"
            " PN_TIME, PN_STATUS, PN_TYPE, PN_STATUSCLOSE, US_NAME, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT) VALUES"
            " (1, 'ลดกลางปี', NULL, 'p1.png', NULL, '2025-01-31', '14:05:09', 'P', NULL, 'O', 'somchai', NULL, NULL, NULL),"
            " (2, 'เปิดตัว', 'สรุป', 'n2.png', 'n2b.png', NULL, '00:00:00', 'PN', 'T1', 'C', 'ghost', 'somchai',"
            "  '2025-02-01', '9:00 น.'),"
            " (3, 'กิจกรรม', NULL, NULL, NULL, '2024-12-31', '23:59:59', 'ON', 'T9', 'O', 'malee', NULL, NULL, NULL),"
            " (4, 'อื่น', NULL, NULL, NULL, NULL, NULL, 'X', NULL, 'O', 'somchai', NULL, NULL, NULL),"
            " (5, 'ผ่อนศูนย์', NULL, 'p5.png', NULL, NULL, '00:00:00', 'P', NULL, 'C', 'ghost', NULL, NULL, NULL),"
            " (6, 'ข่าว S', NULL, NULL, NULL, '2024-01-01', '09:03:07', 'S', 'T2', 'O', 'somchai', NULL, NULL, NULL)");
    }

    // The pointer leads into the given data, so it is valid only while that data lives. Null means
    // the page has no such key.
    static const tmpl::Value* key(const rendering::PageData& data, std::string_view name) {
        for (const auto& [k, v] : data) {
            if (k == name) return &v;
        }
        return nullptr;
    }

    // The chosen fields of each record of a list value, as the templates print them.
    static Table fields(const tmpl::Value* list, const std::vector<std::string>& names) {
        Table out;
        // A missing key gives an empty table, so the comparison with the expected rows fails
        // instead of a null pointer being read.
        if (!list) return out;
        for (const tmpl::Value& record : list->as_list()) {
            std::vector<std::string> row;
            for (const auto& name : names) {
                const tmpl::Value* v = record.find(name);
                // A field absent from the record prints differently from one that is present but
                // empty. A NULL column such as PN_DETAIL of entry 1 is expected as "", so a
                // dropped field cannot pass for a NULL one.
                row.push_back(v ? tmpl::text_of(*v) : "<no field>");
            }
            out.push_back(std::move(row));
        }
        return out;
    }

    // Points the App at databases that cannot be reached.
    void take_database_down() {
        // The SQLite folder does not exist, yet opening the pool is expected to succeed: the
        // failure appears only when a page runs its queries.
        sql::Config config;
        config.driver = sql::kDriverSqlite;
        config.server = (site_.site() / "no-such-folder").string();
        auto pool = sql::Pool::open(config);
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(pool.ok());
        // Replacing the pool in the App also reaches the routes already registered, which is how
        // the page requests come to fail.
        site_.app().db = pool.value();
    }

    testing_support::TestSite site_;
    rendering::Providers providers_;
};

TEST_F(ListsTest, ThePromotionListShowsPromotionsNewestFirstWithThaiDates) {
    auto data = provide(site_.app(), promotions::promotion_list);
    ASSERT_TRUE(data);
    // The exact count makes the test fail if the page gains another key.
    ASSERT_EQ(data->size(), 1u);
    // Display fields and stored fields stand side by side. For entry 1, 2025-01-31 becomes 31
    // มกราคม 2568 (2025 + 543, the Buddhist year) and the time gains " น.", while FieldDate and
    // FieldTime keep the stored text. For entry 5, midnight shows as an empty PN_TIME but stays
    // "00:00:00" in FieldTime.
    EXPECT_EQ(fields(key(*data, "Promotions"), {"PN_ID", "PN_NAME", "PN_IMG_1", "PN_DATE", "PN_TIME", "PN_STATUS",
                                                 "PN_STATUSCLOSE", "US_NAME", "FNAME", "PN_DETAIL", "PNT_TYPENAME",
                                                 "FieldDate", "FieldTime"}),
              (Table{
                  {"5", "ผ่อนศูนย์", "p5.png", "", "", "P", "C", "ghost", "", "", "", "", "00:00:00"},
                  {"1", "ลดกลางปี", "p1.png", "31 มกราคม 2568", "14:05:09 น.", "P", "O", "somchai", "สมชาย", "", "",
                   "2025-01-31", "14:05:09"},
              }));
}

TEST_F(ListsTest, TheNewsPageShowsGroupsTypesAndNewsItems) {
    auto data = provide(site_.app(), promotions::news_list);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 3u);
    // Of the five status rows only PN and S are offered: P is the promotions' own status, X has no
    // name, and the last row has no code.
    EXPECT_EQ(fields(key(*data, "NewsGroups"), {"PNS_STATUS", "PNS_STATUSNAME"}),
              (Table{{"PN", "ข่าวประชาสัมพันธ์"}, {"S", "ข่าวกิจกรรม"}}));
    EXPECT_EQ(fields(key(*data, "NewsTypes"), {"PNT_TYPE", "PNT_TYPENAME"}),
              (Table{{"T1", "ข่าวทั่วไป"}, {"T2", "รีวิว"}}));
    // The order follows PN_ID downwards, not the date: entry 6 of 2024-01-01 comes before entry 3
    // of 2024-12-31. Entry 3 stays listed although its status and type have no lookup row; their
    // names are just empty. The day loses its leading zero (01 becomes 1) but the hour keeps it
    // (09:03:07), and the edit date and time pass through as stored.
    EXPECT_EQ(fields(key(*data, "Promotions"),
                     {"PN_ID", "PN_NAME", "PN_DETAIL", "PN_IMG_1", "PN_IMG_2", "PN_DATE", "PN_TIME", "PN_STATUS",
                      "PN_TYPE", "PN_STATUSCLOSE", "US_NAME", "FNAME", "PNS_STATUSNAME", "PNT_TYPENAME", "US_NAMEEDIT",
                      "PN_DATEEDIT", "PN_TIMEEDIT"}),
              (Table{
                  {"6", "ข่าว S", "", "", "", "1 มกราคม 2567", "09:03:07 น.", "S", "T2", "O", "somchai", "สมชาย",
                   "ข่าวกิจกรรม", "รีวิว", "", "", ""},
                  {"3", "กิจกรรม", "", "", "", "31 ธันวาคม 2567", "23:59:59 น.", "ON", "T9", "O", "malee", "", "", "",
                   "", "", ""},
                  {"2", "เปิดตัว", "สรุป", "n2.png", "n2b.png", "", "", "PN", "T1", "C", "ghost", "",
                   "ข่าวประชาสัมพันธ์", "ข่าวทั่วไป", "somchai", "2025-02-01", "9:00 น."},
              }));
}

// The pages at their addresses: behind the login gate, not kept by the browser, the rows
// in the page.
TEST_F(ListsTest, BothListsAreStaffPagesThatShowTheirRows) {
    struct Case {
        const char* path;
        std::vector<std::string> shown;
        std::vector<std::string> not_shown;
    } cases[] = {
        {kPromotionPage, {"data-name=\"ลดกลางปี\"", "data-name=\"ผ่อนศูนย์\""}, {"data-name=\"เปิดตัว\""}},
        {kNewsPage, {"data-name=\"เปิดตัว\"", "data-name=\"กิจกรรม\"", "data-name=\"ข่าว S\""}, {"data-name=\"ลดกลางปี\""}},
    };
    for (const auto& c : cases) {
        // The suffix is a std::string, not a const char*, because c.path + suffix would not
        // compile with two pointers.
        for (const std::string suffix : {"", ".html", "/"}) {
            const std::string path = c.path + suffix;
            SCOPED_TRACE(path);
            testing_support::Reply page = site_.client().get(path, site_.logged_in());
            EXPECT_EQ(page.status, 200);
            EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
            EXPECT_EQ(page.header("Cache-Control"), "no-store");
            for (const std::string& text : c.shown) EXPECT_NE(page.body.find(text), std::string::npos) << text;
            for (const std::string& text : c.not_shown) EXPECT_EQ(page.body.find(text), std::string::npos) << text;

            // The same address without a login is redirected and carries no promotion row.
            testing_support::Reply stranger = site_.client().get(path);
            EXPECT_EQ(stranger.status, 303);
            EXPECT_EQ(stranger.body.find("ลดกลางปี"), std::string::npos);
        }
    }
}

// Staff must not take an empty list for an empty table: a list that cannot be read makes
// its page unavailable (503), whichever of the news page's queries failed.
TEST_F(ListsTest, WithTheDatabaseDownBothListPagesAreUnavailable) {
    take_database_down();
    EXPECT_FALSE(provide(site_.app(), promotions::promotion_list));
    EXPECT_FALSE(provide(site_.app(), promotions::news_list));
    // The login still holds with the database down: staff get 503, not the 303 a stranger gets.
    for (const char* path : {kPromotionPage, kNewsPage}) {
        SCOPED_TRACE(path);
        testing_support::Reply page = site_.client().get(path, site_.logged_in());
        EXPECT_EQ(page.status, 503);
        EXPECT_EQ(page.header("Retry-After"), "60");
    }
}

TEST(NewsListFailures, AnyTableOfTheNewsPageThatCannotBeReadMakesItUnavailable) {
    const char* dropped[] = {"CONFIG.NEWPXR_PN_STATUS", "CONFIG.NEWPXR_PN_TYPE", "TARVODB.EMPLOYEE",
                             "CONFIG.NEWPXR_PROMOTION_NEWS"};
    // One table is dropped at a time, so each query's failure is tested alone. Every round needs
    // its own site because the drop is permanent. No routes are added and nothing is started,
    // since the data function is called directly.
    for (const char* table : dropped) {
        SCOPED_TRACE(table);
        testing_support::TestSite site;
        site.db().run(
            "INSERT INTO CONFIG.NEWPXR_PN_STATUS VALUES ('PN', 'ข่าว'), ('S', 'กิจกรรม');"
            "INSERT INTO CONFIG.NEWPXR_PN_TYPE VALUES ('T1', 'ทั่วไป'), ('T2', 'รีวิว');"
            "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_NAME, PN_STATUS) VALUES ('ข่าว', 'PN')");
        // The page must be readable before the drop; otherwise the expected failure afterwards
        // would prove nothing about this table.
        ASSERT_TRUE(provide(site.app(), promotions::news_list));
        site.db().run(std::string("DROP TABLE ") + table);
        EXPECT_FALSE(provide(site.app(), promotions::news_list));
    }
}

}  // namespace
