// The search and the endpoints that change the catalogue, through the whole route table:
// requests that change nothing (refused, or failed) leave the catalogue's change count, and
// with it the search's index, alone, however many arrive; each staff change that succeeded
// counts once and reaches the search results.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "catalogue/changes.hpp"
#include "integration/public_site/catalogue_fixture.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"
#include "test_picture.hpp"

using namespace testing_support;

namespace {

// The catalogue's CB150 holds its name once on the search page: in its result's link.
constexpr const char* kSearch = "/search?q=cb150";
constexpr const char* kFound = "/product_motorcycle/HON/CB150";

class CatalogueSearchTest : public ::testing::Test {
protected:
    CatalogueSearchTest() : site_(real_site_folder()) {
        site_.db().run(catalogue_fixture::kRows);
        // A write of status "X" fails in the database, as a full disk or a constraint would.
        site_.db().run(
            "CREATE TRIGGER CONFIG.fail_x_insert BEFORE INSERT ON NEWPXR_PRODUCTDATAUPDATE WHEN NEW.PD_STATUS = 'X' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER CONFIG.fail_x_update BEFORE UPDATE ON NEWPXR_PRODUCTDATAUPDATE WHEN NEW.PD_STATUS = 'X' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER CONFIG.fail_x_family BEFORE UPDATE ON NEWPXR_PRODUCTDATAUPDATE_FML "
            "WHEN NEW.FML_STATUS = 'X' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        site::add_page_providers(providers_);
        site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
        site_.start();
    }

    bool search_finds_cb150() {
        Reply r = site_.client().get(kSearch);
        EXPECT_EQ(r.status, 200);
        return r.body.find(kFound) != std::string::npos;
    }

    rendering::Providers providers_;
    TestSite site_;
};

struct Request {
    const char* what;
    const char* method;
    const char* path;
    std::string content_type;
    std::string body;
    bool staff;
    int status;
};

TEST_F(CatalogueSearchTest, RequestsThatChangeNothingLeaveTheIndexAloneAndAStaffChangeReachesIt) {
    ASSERT_TRUE(search_finds_cb150());
    const std::uint64_t changes = catalogue::changes();

    const std::string form = "application/x-www-form-urlencoded";
    const std::string json = "application/json";
    const std::string hide_cb150 = "BRAND_NO=HON&FML_NO=STR&PRODUCT_TECHNAME=CB150&SERIE_NO=002&NEW_STATUS=C";
    MultipartBuilder not_a_picture;
    not_a_picture.field("brand", "HON").field("serie", "002").field("fml", "STR").field("tech", "CB150");
    not_a_picture.file("image", "cb150.jpg", "not a picture");
    const Request refused[] = {
        // Without a session, each of the endpoints.
        {"anonymous model status", "POST", "/api/update_model_status", form, hide_cb150, false, 401},
        {"anonymous family status", "POST", "/api/update_family_status", form,
         "BRAND_NO=HON&FML_NO=STR&SERIE_NO=002&NEW_STATUS=C", false, 401},
        {"anonymous bulk model status", "POST", "/api/bulk_update_model_status", json,
         R"({"status":"C","products":[{"brand":"HON","tech":"CB150","serie":"002","fml":"STR"}]})", false, 401},
        {"anonymous bulk family status", "POST", "/api/bulk_update_family_status", json,
         R"({"status":"C","products":[{"brand":"HON","fml":"STR","serie":"002"}]})", false, 401},
        {"anonymous type", "POST", "/api/update_product_type", form,
         "tech=CB150&brand=HON&serie=002&fml=STR&pt_no=A", false, 401},
        {"anonymous bulk type", "POST", "/api/bulk_update_product_type", json,
         R"({"pt_no":"A","products":[{"tech":"CB150","brand":"HON","serie":"002"}]})", false, 401},
        {"anonymous picture", "POST", "/api/upload_product_image", not_a_picture.content_type(),
         not_a_picture.body(), false, 401},
        // A staff member's requests that are refused or fail.
        {"another method", "GET", "/api/update_model_status", "", "", true, 405},
        {"missing fields", "POST", "/api/update_model_status", form, "BRAND_NO=HON", true, 400},
        {"unreadable JSON", "POST", "/api/bulk_update_model_status", json, "{", true, 400},
        {"no picture", "POST", "/api/upload_product_image", not_a_picture.content_type(), not_a_picture.body(), true,
         400},
        {"failed write", "POST", "/api/update_model_status", form,
         "BRAND_NO=HON&FML_NO=STR&PRODUCT_TECHNAME=CB150&SERIE_NO=002&NEW_STATUS=X", true, 200},
        {"failed bulk write", "POST", "/api/bulk_update_family_status", json,
         R"({"status":"X","products":[{"brand":"HON","fml":"STR","serie":"002"}]})", true, 200},
    };
    // Alternating with searches, as an attacker would: none of them counts as a change, so
    // each search finds the index current.
    for (int round = 0; round < 3; ++round) {
        for (const Request& q : refused) {
            const HeaderList headers = q.staff ? site_.logged_in() : HeaderList{};
            Reply r = std::string(q.method) == "GET" ? site_.client().get(q.path, headers)
                                                     : site_.client().post(q.path, q.content_type, q.body, headers);
            ASSERT_EQ(r.status, q.status) << q.what << ": " << r.body;
            if (r.status == 200) {
                EXPECT_NE(r.body.find("\"success\":false"), std::string::npos) << q.what;
            }
            EXPECT_TRUE(search_finds_cb150()) << q.what;
            EXPECT_EQ(catalogue::changes(), changes) << q.what;
        }
    }

    // A staff member hides CB150: one change, after which the next search asks for a new
    // index, and the results lose CB150 once it is made.
    Reply hidden = site_.client().post("/api/update_model_status", form, hide_cb150, site_.logged_in());
    ASSERT_EQ(hidden.status, 200);
    ASSERT_EQ(hidden.body, "{\"success\":true}\n");
    EXPECT_EQ(catalogue::changes(), changes + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (search_finds_cb150() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(search_finds_cb150());
}

// Every endpoint that changes what the catalogue shows counts its change once it succeeded,
// in each of its forms (the outcome object, the formatted success, the picture's reply).
TEST_F(CatalogueSearchTest, EachSucceededChangeCountsOnce) {
    const std::string form = "application/x-www-form-urlencoded";
    const std::string json = "application/json";
    MultipartBuilder picture;
    picture.field("brand", "HON").field("serie", "002").field("fml", "STR").field("tech", "CB150");
    picture.file("image", "cb150.png", test_png("cb150"));
    const Request changes[] = {
        {"model status", "POST", "/api/update_model_status", form,
         "BRAND_NO=HON&FML_NO=STR&PRODUCT_TECHNAME=CB150&SERIE_NO=002&NEW_STATUS=O", true, 200},
        {"family status", "POST", "/api/update_family_status", form,
         "BRAND_NO=HON&FML_NO=STR&SERIE_NO=002&NEW_STATUS=O", true, 200},
        {"bulk model status", "POST", "/api/bulk_update_model_status", json,
         R"({"status":"O","products":[{"brand":"HON","tech":"CB150","serie":"002"}]})", true, 200},
        {"bulk family status", "POST", "/api/bulk_update_family_status", json,
         R"({"status":"O","products":[{"brand":"HON","fml":"STR","serie":"002"}]})", true, 200},
        {"type", "POST", "/api/update_product_type", form, "tech=CB150&brand=HON&serie=002&fml=STR&pt_no=S", true, 200},
        {"bulk type", "POST", "/api/bulk_update_product_type", json,
         R"({"pt_no":"S","products":[{"tech":"CB150","brand":"HON","serie":"002"}]})", true, 200},
        {"picture", "POST", "/api/upload_product_image", picture.content_type(), picture.body(), true, 200},
    };
    for (const Request& q : changes) {
        const std::uint64_t before = catalogue::changes();
        Reply r = site_.client().post(q.path, q.content_type, q.body, site_.logged_in());
        ASSERT_EQ(r.status, q.status) << q.what << ": " << r.body;
        EXPECT_EQ(catalogue::changes(), before + 1) << q.what;
    }
}

}  // namespace
