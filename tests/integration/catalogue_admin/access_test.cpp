// Every catalogue endpoint refuses a request without a back-office session (401) and any
// method but POST (405), before it reads or changes anything.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue_site.hpp"
#include "staff/session.hpp"
#include "log/log.hpp"
#include "test_picture.hpp"

namespace catalogue_admin_testing {
namespace {

// One request an endpoint would carry out. The tests share these rows: two send them expecting a
// refusal, and the last posts the same bodies with a session and expects 200, so a body gone stale
// shows up there instead of hiding behind a 401. The type and body are owned strings because the
// upload's come from a local builder.
struct Endpoint {
    const char* path;
    std::string content_type;
    std::string body;  // a request the endpoint would carry out
};

std::vector<Endpoint> endpoints() {
    MultipartBuilder picture;
    picture.field("brand", "HON").field("serie", "002").field("fml", "F01").field("tech", "NF110");
    picture.file("image", "car.jpg", testing_support::test_png("picture bytes"));
    const std::string form = "application/x-www-form-urlencoded";
    const std::string json = "application/json";
    return {
        {"/api/upload_product_image", picture.content_type(), picture.body()},
        {"/api/update_product_type", form, "tech=NF110&brand=HON&serie=002&fml=F01&pt_no=A"},
        {"/api/bulk_update_product_type", json,
         R"({"pt_no":"A","products":[{"tech":"NF110","brand":"HON","serie":"002"}]})"},
        {"/api/update_family_status", form, "BRAND_NO=HON&FML_NO=F01&SERIE_NO=002&NEW_STATUS=C"},
        {"/api/update_model_status", form,
         "BRAND_NO=HON&FML_NO=F01&PRODUCT_TECHNAME=NF110&SERIE_NO=002&NEW_STATUS=C"},
        {"/api/bulk_update_family_status", json,
         R"({"status":"C","products":[{"brand":"HON","fml":"F01","serie":"002"}]})"},
        {"/api/bulk_update_model_status", json,
         R"({"status":"C","products":[{"brand":"HON","tech":"NF110","serie":"002"}]})"},
    };
}

class Access : public CatalogueSite {};

TEST_F(Access, WithoutAValidSessionEveryEndpointAnswers401AndChangesNothing) {
    // Two ways to have no valid session: no headers at all, and a session that exists but whose
    // user_id is empty. Both must end in the same 401.
    staff::Session empty_id;
    empty_id.set("user_id", "");
    const HeaderList sessions[] = {{}, site_.with_session(empty_id)};
    for (const auto& e : endpoints()) {
        for (const auto& headers : sessions) {
            // A new capture for each request. Shared by both session cases, it would still hold
            // the first one's line for this path and hide a missing second line.
            logging::Capture log;
            Reply r = post(e.path, e.content_type, e.body, headers);
            EXPECT_EQ(r.status, 401) << e.path;
            EXPECT_EQ(r.body, "Unauthorized\n") << e.path;
            // The refusal's line, which operators read.
            EXPECT_TRUE(log.contains(std::string("🔒 Unauthorized access: No session found for path: ") + e.path))
                << e.path;
        }
    }
    // Looked at once, after all the requests: no row was inserted or updated in the settings
    // tables, and the refused upload did not even create the picture folder.
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(std::filesystem::exists(images()));
}

TEST_F(Access, AnyMethodButPostIsRefusedWith405) {
    for (const auto& e : endpoints()) {
        for (const char* method : {"GET", "PUT", "DELETE"}) {
            // Sent with a valid session, so that the method is the only reason left to refuse.
            Reply r = request(method, e.path, site_.logged_in());
            EXPECT_EQ(r.status, 405) << method << " " << e.path;
            EXPECT_EQ(r.body, "Method not allowed\n") << method << " " << e.path;
            EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8") << method << " " << e.path;
        }
    }
    EXPECT_TRUE(writes().empty());
    EXPECT_FALSE(std::filesystem::exists(images()));
}

// The same requests succeed with a session, so the refusals above were the checks' doing.
TEST_F(Access, WithASessionTheSameRequestsSucceed) {
    for (const auto& e : endpoints()) {
        Reply r = post(e.path, e.content_type, e.body, site_.logged_in());
        EXPECT_EQ(r.status, 200) << e.path << ": " << r.body;
    }
    // Seven requests, seven marks: one written row per request. One that answered 200 without
    // writing, or wrote an extra row, would change the total.
    EXPECT_EQ(writes().size(), 7u);
}

}  // namespace
}  // namespace catalogue_admin_testing
