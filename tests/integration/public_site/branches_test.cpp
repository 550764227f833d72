// The branch locator: the provinces of the page and the JSON endpoint.
#include <gtest/gtest.h>

#include "log/log.hpp"
#include "public_site/branches.hpp"
#include "site_fixture.hpp"

using namespace testing_support;

namespace {

class BranchesTest : public ::testing::Test {
protected:
    BranchesTest() {
        site_.db().run(
            "INSERT INTO TARVODB.PROV (PR_CODE, PR_NAME) VALUES "
            "('40', 'ขอนแก่น'), ('13', 'ปทุมธานี'), ('41', 'อุดรธานี'), ('10', 'กรุงเทพมหานคร'), ('44', NULL);"
            "INSERT INTO TARVODB.BRANCH (PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n, gps_e) VALUES "
            "('40', 'สาขาขอนแก่น', '99 ถ.มิตรภาพ <ตรงข้าม> A&B', '043-000111', '16.43', '102.83'),"
            "('40', NULL, '1 ถ.ศรีจันทร์', '043-000222', '16.44', '102.84'),"
            "('40', 'สาขาบ้านไผ่', '5 ถ.แจ้งสนิท', '043-000333', '16.05', '102.73'),"
            "('41', 'สาขาอุดร', '7 ถ.โพศรี', NULL, '17.41', '102.78'),"
            "('13', 'สาขาปทุม \"ใหม่\"', '3 ถ.ติวานนท์', '02-000444', '14.02', '100.52')");
        site_.router().any("/api/branches", public_site::branches_api(site_.app()));
        site_.start();
    }
    TestSite site_;
};

TEST_F(BranchesTest, AnswersTheCompleteBranchesOfAProvinceAsJson) {
    logging::Capture log;
    Reply r = site_.client().get("/api/branches?pr_code=40");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body,
              "[{\"PR_CODE\":\"40\",\"BR_NAME\":\"สาขาขอนแก่น\",\"ADDRESS\":\"99 ถ.มิตรภาพ \\u003cตรงข้าม\\u003e "
              "A\\u0026B\",\"MOBILE\":\"043-000111\",\"GPS_N\":\"16.43\",\"GPS_E\":\"102.83\"},"
              "{\"PR_CODE\":\"40\",\"BR_NAME\":\"สาขาบ้านไผ่\",\"ADDRESS\":\"5 ถ.แจ้งสนิท\",\"MOBILE\":\"043-000333\","
              "\"GPS_N\":\"16.05\",\"GPS_E\":\"102.73\"}]");
    EXPECT_TRUE(log.contains("Fetched 2 branches for prCode 40"));
    EXPECT_TRUE(log.contains("Sending JSON: [{\"PR_CODE\":\"40\""));

    Reply quoted = site_.client().request("POST", "/api/branches?pr_code=13");
    EXPECT_NE(quoted.body.find("\"BR_NAME\":\"สาขาปทุม \\\"ใหม่\\\"\""), std::string::npos);
}

TEST_F(BranchesTest, NoCompleteBranchIsNull) {
    struct Case {
        const char* target;
        const char* code;
    } cases[] = {
        {"/api/branches?pr_code=41", "41"},        // its only branch has no telephone number
        {"/api/branches?pr_code=99", "99"},        // no branch at all
        {"/api/branches?pr_code=%2040", " 40"},    // a leading blank matches nothing
    };
    for (const auto& c : cases) {
        logging::Capture log;
        Reply r = site_.client().get(c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.body, "null") << c.target;
        EXPECT_TRUE(log.contains(std::string("Fetched 0 branches for prCode ") + c.code)) << c.target;
        EXPECT_TRUE(log.contains("Sending JSON: null")) << c.target;
    }
}

TEST_F(BranchesTest, RequiresTheCodeInTheQueryString) {
    logging::Capture log;
    for (const char* target : {"/api/branches", "/api/branches?pr_code="}) {
        Reply r = site_.client().get(target);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, "pr_code is required\n");
    }
    Reply form = site_.client().post("/api/branches", "application/x-www-form-urlencoded", "pr_code=40");
    EXPECT_EQ(form.status, 400);
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(BranchesTest, ADatabaseFailureIs500WithAPlainTextAndTheDetailInTheLog) {
    site_.db().run("DROP TABLE TARVODB.BRANCH");
    logging::Capture log;
    Reply r = site_.client().get("/api/branches?pr_code=40");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Database error\n");
    EXPECT_TRUE(log.contains("Error fetching branches for prCode 40: no such table: TARVODB.BRANCH")) << log.joined();
}

TEST_F(BranchesTest, TheBranchesPageListsTheProvincesOfTheSetByName) {
    logging::Capture log;
    auto result = public_site::branches_page(site_.app(), "branches");
    ASSERT_FALSE(result.unavailable());
    const rendering::PageData& data = result.data();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].first, "Provinces");
    // Every complete branch of those provinces, by province code, then name.
    EXPECT_EQ(data[1].first, "Branches");
    std::string branches;
    for (const tmpl::Value& b : data[1].second.as_list()) branches += std::string(b.find("BR_NAME")->as_text()) + "|";
    EXPECT_EQ(branches, "สาขาปทุม \"ใหม่\"|สาขาขอนแก่น|สาขาบ้านไผ่|");
    std::string codes;
    for (const tmpl::Value& p : data[0].second.as_list()) codes += std::string(p.find("PR_CODE")->as_text()) + " ";
    EXPECT_EQ(codes, "40 13 41 ");  // by name (ขอนแก่น, ปทุมธานี, อุดรธานี); 10 is not in the set; 44 has no name
    EXPECT_TRUE(log.contains("Fetching provinces for branches page..."));
    EXPECT_TRUE(log.contains("✅ Found 3 provinces for branches page"));

    // Without the branches the page cannot be read now: the page's script reads them too.
    site_.db().run("DROP TABLE TARVODB.BRANCH");
    EXPECT_TRUE(public_site::branches_page(site_.app(), "branches").unavailable());
    EXPECT_TRUE(log.contains("❌ Error querying branches: "));

    site_.db().run("DROP TABLE TARVODB.PROV");
    EXPECT_TRUE(public_site::branches_page(site_.app(), "branches").unavailable());
    EXPECT_TRUE(log.contains("❌ Error querying provinces: "));
}

}  // namespace
