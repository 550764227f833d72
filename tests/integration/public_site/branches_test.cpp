// The branch locator: the provinces of the page and the JSON endpoint, through the site's
// route table.
#include <gtest/gtest.h>

#include "public_site/branches.hpp"
#include "rendering/providers.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"

using namespace testing_support;

namespace {

// The page's data as its route gets it.
rendering::PageResult branches_page(const web::App& app) {
    const http::Request request;
    return public_site::branches_page({app, request, {}});
}

class BranchesTest : public ::testing::Test {
protected:
    BranchesTest() : site_(real_site_folder()) {
        site_.db().run(
            "INSERT INTO TARVODB.PROV (PR_CODE, PR_NAME) VALUES "
            "('40', 'ขอนแก่น'), ('13', 'ปทุมธานี'), ('41', 'อุดรธานี'), ('10', 'กรุงเทพมหานคร'), ('44', NULL);"
            "INSERT INTO TARVODB.BRANCH (PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n, gps_e) VALUES "
            "('40', 'สาขาขอนแก่น', '99 ถ.มิตรภาพ <ตรงข้าม> A&B', '043-000111', '16.43', '102.83'),"
            "('40', NULL, '1 ถ.ศรีจันทร์', '043-000222', '16.44', '102.84'),"
            "('40', 'สาขาบ้านไผ่', '5 ถ.แจ้งสนิท', '043-000333', '16.05', '102.73'),"
            "('41', 'สาขาอุดร', '7 ถ.โพศรี', NULL, '17.41', '102.78'),"
            "('13', 'สาขาปทุม \"ใหม่\"', '3 ถ.ติวานนท์', '02-000444', '14.02', '100.52')");
        site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
        site_.start();
    }
    rendering::Providers providers_;
    TestSite site_;
};

TEST_F(BranchesTest, AnswersTheCompleteBranchesOfAProvinceAsJson) {
    Reply r = site_.client().get("/api/branches?pr_code=40");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body,
              "[{\"PR_CODE\":\"40\",\"BR_NAME\":\"สาขาขอนแก่น\",\"ADDRESS\":\"99 ถ.มิตรภาพ \\u003cตรงข้าม\\u003e "
              "A\\u0026B\",\"MOBILE\":\"043-000111\",\"GPS_N\":\"16.43\",\"GPS_E\":\"102.83\"},"
              "{\"PR_CODE\":\"40\",\"BR_NAME\":\"สาขาบ้านไผ่\",\"ADDRESS\":\"5 ถ.แจ้งสนิท\",\"MOBILE\":\"043-000333\","
              "\"GPS_N\":\"16.05\",\"GPS_E\":\"102.73\"}]");

    // Any method: the same answer.
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        Reply other = site_.client().request(method, "/api/branches?pr_code=40");
        EXPECT_EQ(other.status, 200) << method;
        EXPECT_EQ(other.body, r.body) << method;
    }
    Reply quoted = site_.client().request("POST", "/api/branches?pr_code=13");
    EXPECT_NE(quoted.body.find("\"BR_NAME\":\"สาขาปทุม \\\"ใหม่\\\"\""), std::string::npos);
}

TEST_F(BranchesTest, NoCompleteBranchIsNull) {
    for (const char* target : {
             "/api/branches?pr_code=41",    // its only branch has no telephone number
             "/api/branches?pr_code=99",    // no branch at all
             "/api/branches?pr_code=%2040",  // a leading blank matches nothing
         }) {
        Reply r = site_.client().get(target);
        EXPECT_EQ(r.status, 200) << target;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << target;
        EXPECT_EQ(r.body, "null") << target;
    }
}

TEST_F(BranchesTest, RequiresTheCodeInTheQueryString) {
    for (const char* target : {"/api/branches", "/api/branches?pr_code="}) {
        Reply r = site_.client().get(target);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.body, "pr_code is required\n");
    }
    Reply form = site_.client().post("/api/branches", "application/x-www-form-urlencoded", "pr_code=40");
    EXPECT_EQ(form.status, 400);
    EXPECT_EQ(form.body, "pr_code is required\n");
}

// The database's own words stay in the log: a visitor reads a plain text.
TEST_F(BranchesTest, ADatabaseFailureIs500WithAPlainText) {
    site_.db().run("DROP TABLE TARVODB.BRANCH");
    Reply r = site_.client().get("/api/branches?pr_code=40");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.body, "Database error\n");
}

TEST_F(BranchesTest, TheBranchesPageListsTheProvincesOfTheSetByName) {
    auto result = branches_page(site_.app());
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

    // At its addresses, the page offers those provinces.
    for (const char* path : {"/branches", "/branches.html", "/branches/"}) {
        Reply page = site_.client().get(path);
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_NE(page.body.find("<option value=\"40\">ขอนแก่น</option><option value=\"13\">ปทุมธานี</option>"
                                 "<option value=\"41\">อุดรธานี</option>"),
                  std::string::npos)
            << path;
        EXPECT_NE(page.body.find("TARVO มอเตอร์ สาขาบ้านไผ่"), std::string::npos) << path;
    }
}

// Without the branches the page cannot be read now (the page's script reads them too), nor
// without its provinces: 503, never a locator without its branches.
TEST_F(BranchesTest, ThePageIsUnavailableWithoutEitherTable) {
    for (const char* table : {"TARVODB.BRANCH", "TARVODB.PROV"}) {
        SCOPED_TRACE(table);
        site_.db().run(std::string("DROP TABLE ") + table);
        EXPECT_TRUE(branches_page(site_.app()).unavailable());
        Reply page = site_.client().get("/branches");
        EXPECT_EQ(page.status, 503);
        EXPECT_EQ(page.header("Retry-After"), "60");
    }
}

}  // namespace
