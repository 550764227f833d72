// The pages of the enquiries, on the demo data: the back-office list, and the form on the
// general enquiry page and on a model page, whose stamp the submit accepts.
#include <gtest/gtest.h>

#include <regex>

#include "core/dealer_settings.hpp"
#include "enquiry_site.hpp"
#include "public_site/branches.hpp"

using namespace enquiries_testing;
using namespace std::chrono_literals;

namespace {

const std::string kListPage = "/backend_setting/main_enquiry.html";

// The value of the first input named `name` in a page; empty when there is none.
std::string input_value(const std::string& html, const std::string& name) {
    // Matches this exact order of attributes, and `name` goes into the pattern unescaped, so it
    // must hold no regex characters. The value is returned as it stands in the HTML. An input with
    // an empty value looks the same as a missing one.
    std::smatch m;
    const std::regex input("<input type=\"hidden\" name=\"" + name + "\" value=\"([^\"]*)\"");
    return std::regex_search(html, m, input) ? m[1].str() : std::string();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Goes on behind each match, so overlapping ones are not counted: "aa" is found once in "aaa".
    // `part` must not be empty, or the search would stay in place forever.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(EnquiryListPage, ShowsEveryEnquiryAndCountsTheNewOnes) {
    EnquirySite s({.demo_data = true});
    // One enquiry is marked as given up, and the failure text must then appear exactly once in the
    // page.
    s.site.db().run("UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = 'F' WHERE EQ_ID = 2");
    // Three years keep the whole demo set, so opening the list deletes nothing before the rows are
    // compared; the same 36 must come back in the settings field.
    ASSERT_TRUE(core::write_dealer_setting(*s.site.app().db, "enquiry_retention_months", "36", "malee").ok());
    const Table enquiries = s.rows("SELECT EQ_ID, EQ_NAME FROM CONFIG.NEWPXR_ENQUIRY");
    const Table fresh = s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N'");
    ASSERT_GE(enquiries.size(), 2u);
    ASSERT_FALSE(fresh.empty());

    EXPECT_EQ(s.site.client().get(kListPage).status, 303) << "staff only";
    Reply r = s.get(kListPage);
    ASSERT_EQ(r.status, 200) << r.body;
    for (const auto& row : enquiries) {
        EXPECT_NE(r.body.find("<tr data-id=\"" + row[0] + "\" data-name=\"" + row[1] + "\""), std::string::npos)
            << row[0] << " " << row[1];
    }
    // Together with the loop above this rules out extra rows: each enquiry is found, and the
    // number of rows is no higher.
    EXPECT_EQ(occurrences(r.body, "<tr data-id="), enquiries.size());
    EXPECT_NE(r.body.find("<strong>" + std::to_string(fresh.size()) + "</strong> รอติดต่อ"), std::string::npos);
    EXPECT_NE(r.body.find("<strong>" + std::to_string(enquiries.size()) + "</strong> ทั้งหมด"), std::string::npos);
    EXPECT_EQ(occurrences(r.body, "ส่งอีเมลไม่สำเร็จ"), 1u);
    EXPECT_NE(r.body.find("id=\"retentionMonths\" name=\"retentionMonths\" min=\"0\" max=\"120\" step=\"1\" required "
                          "value=\"36\""),
              std::string::npos);
}

TEST(EnquiryListPage, ShowingTheListDeletesWhatTheRetentionNoLongerKeeps) {
    EnquirySite s({.demo_data = true});
    // Writing the setting straight to the database deletes nothing by itself, as the count checked
    // below shows. The request for the page is what removes the old enquiries.
    ASSERT_TRUE(core::write_dealer_setting(*s.site.app().db, "enquiry_retention_months", "1", "malee").ok());
    s.set_clock(testing_support::TestSite::local_time(2027, 1, 4));  // keeps 4 December on
    // Read before the page is requested, because afterwards the old rows are gone and the
    // comparison would prove nothing.
    const Table kept = s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_DATE >= '2026-12-04' ORDER BY EQ_ID");
    // Both checks guard the test's sense: some enquiries must stay and some must be old enough to
    // go.
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), s.enquiry_count()) << "the demo's oldest enquiries are from November";
    Reply r = s.get(kListPage);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(s.rows("SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID"), kept);
    EXPECT_EQ(occurrences(r.body, "<tr data-id="), kept.size());
    EXPECT_NE(r.body.find("step=\"1\" required value=\"1\""), std::string::npos);
}

TEST(EnquiryFormPages, CarryAStampAndTheBranchesThatTheSubmitAccepts) {
    EnquirySite s({.demo_data = true});
    // Takes a model page from an enquiry of the demo data, so page, brand and model belong
    // together without being written out here.
    const Table model = s.rows("SELECT EQ_PAGE, BRAND_NO, PRODUCT_TECHNAME FROM CONFIG.NEWPXR_ENQUIRY "
                               "WHERE PRODUCT_TECHNAME <> '' ORDER BY EQ_ID LIMIT 1");
    ASSERT_EQ(model.size(), 1u);
    auto branches = public_site::allBranches(*s.site.app().db);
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
        Reply page = s.site.client().get(c.page);
        ASSERT_EQ(page.status, 200) << page.body.substr(0, 300);
        // The stamp comes from the page as served, not from the helper stamp(), so the page and
        // the submit are tested as a pair.
        const std::string stamp = input_value(page.body, "form_stamp");
        ASSERT_FALSE(stamp.empty());
        for (const auto& b : branches.value()) {
            EXPECT_NE(page.body.find("<option value=\"" + b.BR_NAME + "\">"), std::string::npos) << b.BR_NAME;
        }
        // On the general page both are expected empty, which input_value() also returns when the
        // inputs are absent.
        EXPECT_EQ(input_value(page.body, "brand"), c.brand);
        EXPECT_EQ(input_value(page.body, "tech"), c.tech);

        // The site's clock stands still unless it is moved, so without this step the stamp would
        // be 0 s old when the form is sent. The first case submits at 10:05:14, the second at
        // 10:05:19.
        s.advance(5s);
        HeaderList form = {{"name", "ลูกค้า ทดสอบ"},      {"phone", "0891234567"},
                           {"branch", branches.value().front().BR_NAME}, {"consent", "on"},
                           {"page", c.page},                {"form_stamp", stamp},
                           {"brand", c.brand},              {"tech", c.tech},
                           {"model_name", input_value(page.body, "model_name")}};
        Reply sent = s.submit(form);
        EXPECT_EQ(sent.status, 200) << sent.body;
        // Both cases store the same name, so the highest id picks the enquiry that this round has
        // just sent.
        EXPECT_EQ(s.rows("SELECT EQ_PAGE, BRAND_NO, PRODUCT_TECHNAME, EQ_BRANCH FROM CONFIG.NEWPXR_ENQUIRY "
                         "WHERE EQ_NAME = 'ลูกค้า ทดสอบ' ORDER BY EQ_ID DESC LIMIT 1"),
                  (Table{{c.page, c.brand, c.tech, branches.value().front().BR_NAME}}));
    }
}

}  // namespace
