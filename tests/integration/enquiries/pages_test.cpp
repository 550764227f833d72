// The pages of the enquiries, on the demo data: the back-office list, and the form on the
// general enquiry page and on a model page, whose stamp the submit accepts.
#include <gtest/gtest.h>

#include <regex>

#include "dealer/dealer_settings.hpp"
#include "enquiry_site.hpp"
#include "public_site/branches.hpp"

using namespace enquiries_testing;
using namespace std::chrono_literals;

namespace {

const std::string kListPage = "/backend_setting/main_enquiry.html";

// The value of the first input named `name` in a page; empty when there is none.
std::string input_value(const std::string& html, const std::string& name) {
    std::smatch m;
    // Matches hidden inputs whose type, name and value stand in exactly this order. The name goes
    // into the pattern unescaped, so it must hold no regex characters. A missing input and one
    // with an empty value give the same result.
    const std::regex input("<input type=\"hidden\" name=\"" + name + "\" value=\"([^\"]*)\"");
    return std::regex_search(html, m, input) ? m[1].str() : std::string();
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The part must not be empty, or
// the search would stay at the same position for ever.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The ids of a list answer's rows, in order.
std::vector<std::string> ids_of(const nlohmann::json& reply) {
    std::vector<std::string> ids;
    // An error reply or a body that is no JSON also gives an empty list, so check the status first
    // where no rows are expected.
    if (!reply.contains("data")) return ids;
    for (const auto& row : reply["data"]) ids.push_back(std::to_string(row.value("id", 0)));
    return ids;
}

TEST(EnquiryListPage, CountsTheEnquiriesAndLeavesTheRowsToTheListsPages) {
    EnquirySite s({.demo_data = true});
    // One enquiry is marked so that the mail check at the end can tell its row from the others,
    // which must give an empty text.
    s.site.db().run("UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = 'F' WHERE EQ_ID = 2");
    ASSERT_TRUE(dealer::write_dealer_setting(*s.site.app().db, "enquiry_retention_months", "36", "malee").ok());
    // The order the list uses by default; the id settles equal dates and times. The paged ids are
    // compared with this sequence.
    const Table enquiries =
        s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_DATE DESC, EQ_TIME DESC, EQ_ID DESC");
    const Table fresh = s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N'");
    // Pages of two need at least three rows to show that the second page goes on where the first
    // ended.
    ASSERT_GE(enquiries.size(), 3u);
    ASSERT_FALSE(fresh.empty());

    // Without a session the page answers 303, while the list endpoint, asked at the end of this
    // test, answers 401.
    EXPECT_EQ(s.site.client().get(kListPage).status, 303) << "staff only";
    Reply r = s.get(kListPage);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(occurrences(r.body, "<tr data-id="), 0u) << "the rows come from the list's pages";
    EXPECT_NE(r.body.find("<strong>" + std::to_string(fresh.size()) + "</strong> รอติดต่อ"), std::string::npos);
    EXPECT_NE(r.body.find("<strong>" + std::to_string(enquiries.size()) + "</strong> ทั้งหมด"), std::string::npos);
    EXPECT_EQ(r.body.find("สงสัยว่าเป็นสแปม</a>"), std::string::npos) << "none flagged";
    EXPECT_NE(r.body.find("id=\"retentionMonths\" name=\"retentionMonths\" min=\"0\" max=\"120\" step=\"1\" required "
                          "value=\"36\""),
              std::string::npos);

    // Page after page of two, newest first: every enquiry once.
    std::vector<std::string> seen;
    // Runs one page past the end: five rows give the starts 0, 2, 4 and 6. The last page must be
    // empty yet still report the full totals.
    for (std::size_t start = 0; start < enquiries.size() + 2; start += 2) {
        Reply page = s.get("/api/enquiry/list?draw=7&length=2&start=" + std::to_string(start));
        ASSERT_EQ(page.status, 200) << page.body;
        EXPECT_EQ(page.header("Content-Type"), "application/json");
        const auto json = json_of(page);
        EXPECT_EQ(json.value("draw", 0), 7);
        EXPECT_EQ(json.value("recordsTotal", 0), static_cast<int>(enquiries.size()));
        EXPECT_EQ(json.value("recordsFiltered", 0), static_cast<int>(enquiries.size()));
        EXPECT_LE(json["data"].size(), 2u);
        for (const std::string& id : ids_of(json)) seen.push_back(id);
    }
    std::vector<std::string> expected;
    for (const auto& row : enquiries) expected.push_back(row[0]);
    // Comparing whole sequences catches a row that is repeated, skipped or out of order between
    // pages.
    EXPECT_EQ(seen, expected);
    const auto mailed = json_of(s.get("/api/enquiry/list?length=100"))["data"];
    for (const auto& row : mailed) EXPECT_EQ(row.value("mail", ""), row.value("id", 0) == 2 ? "F" : "") << row;
    EXPECT_EQ(s.site.client().get("/api/enquiry/list").status, 401);
}

TEST(EnquiryListPage, ShowingTheListDeletesWhatTheRetentionNoLongerKeeps) {
    EnquirySite s({.demo_data = true});
    ASSERT_TRUE(dealer::write_dealer_setting(*s.site.app().db, "enquiry_retention_months", "1", "malee").ok());
    s.set_clock(testing_support::TestSite::local_time(2027, 1, 4));  // keeps 4 December on
    // Read before the page is requested, because that request does the deleting. One month back
    // from 4 January 2027 is 4 December 2026, and that day itself is still kept.
    const Table kept = s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_DATE >= '2026-12-04' ORDER BY EQ_ID");
    ASSERT_FALSE(kept.empty());
    // Without at least one older enquiry the test would pass even if nothing were deleted.
    ASSERT_LT(kept.size(), s.enquiry_count()) << "the demo's oldest enquiries are from November";
    Reply r = s.get(kListPage);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID"), kept);
    // The total on the page is already the one after the deletion.
    EXPECT_NE(r.body.find("<strong>" + std::to_string(kept.size()) + "</strong> ทั้งหมด"), std::string::npos);
    EXPECT_NE(r.body.find("step=\"1\" required value=\"1\""), std::string::npos);
}

// The list is found, sorted and cut by the database, with the filters the export takes.
TEST(EnquiryListApi, SortsSearchesAndFiltersOnTheServer) {
    EnquirySite s;
    s.add_enquiries();
    // 4: flagged (came beyond the hourly ceiling), Latin name, today.
    s.site.db().run(
        "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_ID, EQ_NAME, EQ_PHONE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, "
        "EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_SPAM, EQ_SEARCH) VALUES (4, 'Anna', '0801111111', "
        "'สาขาบางนา', 'any', 'buy now', '', '/', '2026-12-15', '10:04:00', 'N', 'Y', 'anna\n0801111111\n\n\n\nbuynow\n')");
    // ids are the rows of the page asked for, filtered counts the matches before paging:
    // start=1&length=2 gives rows 3 and 2, but filtered stays 4. Equal sort values fall back to
    // newest first, so by status 4 (10:04) comes before 3 (10:00), both N. By branch, the empty
    // one of enquiry 2 comes first. Unknown sort names, spam values and dates are ignored rather
    // than refused.
    struct Case {
        std::string query;
        std::vector<std::string> ids;
        int filtered;
    } cases[] = {
        {"", {"4", "3", "2", "1"}, 4},
        {"order=date&dir=asc", {"1", "2", "3", "4"}, 4},
        // Thai names in dictionary order (ม before ส), then Latin, then the rest.
        {"order=name&dir=asc", {"1", "3", "4", "2"}, 4},
        {"order=name&dir=desc", {"2", "4", "3", "1"}, 4},
        {"order=status&dir=asc", {"2", "4", "3", "1"}, 4},
        {"order=branch&dir=asc", {"2", "4", "1", "3"}, 4},
        {"order=nonsense", {"4", "3", "2", "1"}, 4},
        {"q=pcx", {"3"}, 1},
        {"q=P+C+X", {"3"}, 1},                  // folded as the catalogue search folds
        {"q=089-999-9999", {"2"}, 1},
        {"q=%E0%B8%8B%E0%B8%B7%E0%B9%89%E0%B8%AD%E0%B9%81%E0%B8%A5%E0%B9%89%E0%B8%A7", {"1"}, 1},  // "ซื้อแล้ว", a note
        {"q=100%25", {}, 0},                     // a wildcard typed is a letter
        {"q=_", {"4", "3", "2", "1"}, 4},        // folded away: no filter
        {"spam=Y", {"4"}, 1},
        {"spam=N", {"3", "2", "1"}, 3},
        {"spam=maybe", {"4", "3", "2", "1"}, 4},
        {"status=N", {"4", "3"}, 2},
        {"status=N&spam=N", {"3"}, 1},
        {"branch=%E0%B8%AA%E0%B8%B2%E0%B8%82%E0%B8%B2%E0%B8%9A%E0%B8%B2%E0%B8%87%E0%B8%99%E0%B8%B2", {"4", "1"}, 2},
        {"from=2026-11-01&to=2026-11-30", {"2"}, 1},
        {"from=yesterday", {"4", "3", "2", "1"}, 4},
        {"start=1&length=2", {"3", "2"}, 4},
        {"start=-5&length=0", {"4"}, 4},          // the first row: at least one, from the start
        {"start=9", {}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Reply r = s.get("/api/enquiry/list?" + c.query);
        ASSERT_EQ(r.status, 200) << r.body;
        const auto json = json_of(r);
        EXPECT_EQ(ids_of(json), c.ids);
        EXPECT_EQ(json.value("recordsFiltered", -1), c.filtered);
        // The total takes no notice of the filters, even where no row matches.
        EXPECT_EQ(json.value("recordsTotal", -1), 4);
    }
    // The export takes the same filters, every row of them.
    Reply csv = s.get("/api/enquiry/export?spam=Y");
    ASSERT_EQ(csv.status, 200);
    // The leading line break ties the match to the start of a line after the header.
    EXPECT_NE(csv.body.find("\r\n4,2026-12-15,10:04,Anna,"), std::string::npos) << csv.body;
    // Two line ends: the header and the one flagged enquiry.
    EXPECT_EQ(occurrences(csv.body, "\r\n"), 2u);
    // A row as the script draws it.
    const auto row = json_of(s.get("/api/enquiry/list?q=pcx"))["data"][0];
    // The year is in the Buddhist era, 2026 + 543 = 2569. Note and editor are NULL in the table
    // and arrive as empty texts. The order of keys does not matter in this comparison.
    EXPECT_EQ(row, nlohmann::json::parse(R"json({"id":3,"date":"2026-12-15","dateText":"15 ธันวาคม 2569","time":"10:00",
        "name":"สมชาย ใจดี","phone":"0612345678","line":"somchai","model":"Honda PCX 160",
        "page":"/product_motorcycle/HO/PCX160","message":"สนใจ PCX สีดำ","branch":"สาขารังสิต",
        "contactTime":"ช่วงเย็น (17:00–20:00 น.)","status":"N","statusName":"ใหม่","note":"","editor":"","mail":"P",
        "spam":false})json"));
}

TEST(EnquiryListApi, APageHoldsAtMostAHundredRowsWhateverIsAsked) {
    EnquirySite s;
    // The recursive query counts from 1 to 150, enough to exceed the limit of 100. EQ_SEARCH is an
    // empty text, not NULL.
    s.site.db().run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
        "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_SEARCH) "
        "SELECT 'ลูกค้า ' || i, '0810000000', '2026-12-01', '09:00:00', 'N', '' FROM n");
    for (const char* length : {"100", "101", "1000000", "-1"}) {
        SCOPED_TRACE(length);
        const auto json = json_of(s.get(std::string("/api/enquiry/list?length=") + length));
        // A negative length is raised to one row, the larger ones are cut to 100; recordsFiltered
        // still tells all 150.
        EXPECT_EQ(json["data"].size(), std::string(length) == "-1" ? 1u : 100u);
        EXPECT_EQ(json.value("recordsFiltered", 0), 150);
    }
}

// Rows an earlier version stored have no search text: opening the list makes it, so
// staff find them like the others.
TEST(EnquiryListApi, EnquiriesOfAnEarlierVersionAreFoundOnceTheListIsOpened) {
    EnquirySite s;
    s.add_enquiries();
    s.site.db().run("UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_SEARCH = NULL");
    // The list endpoint does not make the texts itself, so the search finds nothing until the page
    // has been opened. This request must therefore come before the one for the page.
    EXPECT_EQ(ids_of(json_of(s.get("/api/enquiry/list?q=pcx"))), std::vector<std::string>{});
    ASSERT_EQ(s.get(kListPage).status, 200);
    EXPECT_EQ(ids_of(json_of(s.get("/api/enquiry/list?q=pcx"))), std::vector<std::string>{"3"});
    // Rows that the search does not return must have got their text too.
    EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_SEARCH IS NULL"), (Table{{"0"}}));
}

TEST(EnquiryFormPages, CarryAStampAndTheBranchesThatTheSubmitAccepts) {
    EnquirySite s({.demo_data = true});
    // Takes the model page from an enquiry in the demo data, so its address, brand and tech belong
    // together. The comparison with '' also drops rows where the tech is NULL.
    const Table model = s.rows("SELECT EQ_PAGE, BRAND_NO, PRODUCT_TECHNAME FROM CONFIG.NEWPXR_ENQUIRY "
                               "WHERE PRODUCT_TECHNAME <> '' ORDER BY EQ_ID LIMIT 1");
    ASSERT_EQ(model.size(), 1u);
    auto branches = public_site::all_branches(*s.site.app().db);
    ASSERT_TRUE(branches.ok());
    ASSERT_FALSE(branches.value().empty());
    struct Case {
        std::string page, brand, tech;
    } cases[] = {
        {"/enquiry.html", "", ""},
        {model[0][0], model[0][1], model[0][2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Fetched without a session, as a visitor would. The stamp in the page is made at the
        // site's current time.
        Reply page = s.site.client().get(c.page);
        ASSERT_EQ(page.status, 200) << page.body.substr(0, 300);
        const std::string stamp = input_value(page.body, "form_stamp");
        ASSERT_FALSE(stamp.empty());
        for (const auto& b : branches.value()) {
            EXPECT_NE(page.body.find("<option value=\"" + b.BR_NAME + "\">"), std::string::npos) << b.BR_NAME;
        }
        EXPECT_EQ(input_value(page.body, "brand"), c.brand);
        EXPECT_EQ(input_value(page.body, "tech"), c.tech);

        // The clock stands still by itself, so the stamp would be 0 s old without this. The second
        // page is fetched after the first advance and carries a stamp of its own.
        s.advance(5s);
        // Stamp and model name are taken from the page, so the test fails if the page and the
        // submit disagree on them. Fields such as line_id and message are left out, and the form
        // must still be accepted.
        HeaderList form = {{"name", "ลูกค้า ทดสอบ"},      {"phone", "0891234567"},
                           {"branch", branches.value().front().BR_NAME}, {"consent", "on"},
                           {"page", c.page},                {"form_stamp", stamp},
                           {"brand", c.brand},              {"tech", c.tech},
                           {"model_name", input_value(page.body, "model_name")}};
        Reply sent = s.submit(form);
        EXPECT_EQ(sent.status, 200) << sent.body;
        // Both cases use the same customer name, so the highest id picks the row just sent. The
        // general page must store empty texts for brand and tech: a NULL would show as "<NULL>".
        // The parentheses around Table keep the macro from splitting at its commas.
        EXPECT_EQ(s.rows("SELECT EQ_PAGE, BRAND_NO, PRODUCT_TECHNAME, EQ_BRANCH FROM CONFIG.NEWPXR_ENQUIRY "
                         "WHERE EQ_NAME = 'ลูกค้า ทดสอบ' ORDER BY EQ_ID DESC LIMIT 1"),
                  (Table{{c.page, c.brand, c.tech, branches.value().front().BR_NAME}}));
    }
}

}  // namespace
