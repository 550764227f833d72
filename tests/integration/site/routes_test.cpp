// The whole route table, as the server registers it: every path reaches its handler, the
// back-office endpoints are closed without a session, the rest goes to the pages.
#include <gtest/gtest.h>

#include <fstream>

#include "routes.hpp"
#include "site_fixture.hpp"

using namespace testing_support;

namespace {

// Starts a site with the complete set of page providers and routes, then sends it real requests
// and checks status, body and headers. The constructor fills the providers first, registers the
// routes with them and starts the server last, so no request meets a half-built table. Requests
// carry no session unless a test passes the logged_in headers.
class SiteRoutesTest : public ::testing::Test {
protected:
    SiteRoutesTest() : site_("tests/fixtures/page_site") {
        site::add_page_providers(providers_);
        site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
        site_.start();
    }
    // Declared before site_, so it is built first and destroyed last, and outlives the server
    // whose routes were registered with it.
    rendering::Providers providers_;
    TestSite site_;
};

TEST_F(SiteRoutesTest, EveryBackOfficeEndpointIsClosedWithoutASession) {
    const char* endpoints[] = {
        "/api/upload_product_image",      "/api/update_product_type",       "/api/bulk_update_product_type",
        "/api/promotion/save",            "/api/news/save",                 "/api/product_review/save",
        "/api/product_review/delete",     "/api/product_review/update",     "/api/product_review/toggle-status",
        "/api/news/update",               "/api/promotion/upload-image",    "/api/promotion/toggle-status",
        "/api/promotion/delete",          "/api/update_family_status",      "/api/update_model_status",
        "/api/bulk_update_family_status", "/api/bulk_update_model_status",   "/api/promotion/update",
        "/api/enquiry/follow-up",         "/api/enquiry/delete",             "/api/enquiry/settings",
        "/api/instalment/settings",
    };
    // The export is read with GET, and closed without a session like the rest.
    EXPECT_EQ(site_.client().get("/api/enquiry/export").status, 401);
    // The pair of requests separates two refusals. The POST has no session and must get 401, even
    // though its empty object holds no fields to work on. The GET has a session, so its 405 can
    // only be about the method, which also shows that the path has a handler of its own and does
    // not fall through to the pages.
    for (const char* path : endpoints) {
        Reply r = site_.client().post(path, "application/json", "{}");
        EXPECT_EQ(r.status, 401) << path;
        EXPECT_EQ(r.body, "Unauthorized\n") << path;
        Reply get = site_.client().get(path, site_.logged_in());
        EXPECT_EQ(get.status, 405) << path;
    }
}

TEST_F(SiteRoutesTest, PublicRoutesAndThePagesAnswer) {
    // An empty location stands for an answer that does not redirect. The client returns redirects
    // as they are, so the 301 and 303 answers can be checked here.
    struct Case {
        const char* target;
        int status;
        const char* location;
    } cases[] = {
        {"/api/branches", 400, ""},
        {"/robots.txt", 200, ""},
        {"/sitemap.xml", 200, ""},
        {"/login", 303, "/backend_setting/index.html"},
        {"/logout", 303, "/backend_setting/index.html"},
        {"/assets", 301, "/assets/"},
        {"/images", 301, "/images/"},
        {"/", 200, ""},
        {"/index.html", 200, ""},
        {"/login/", 404, ""},
        {"/api/nothing", 404, ""},
        {"/backend_setting/main.html", 303, "/backend_setting/index.html?next=%2Fbackend_setting%2Fmain.html"},
        {"/a/../index", 301, "/index"},
    };
    for (const auto& c : cases) {
        Reply r = site_.client().get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target << " " << r.body;
        EXPECT_EQ(r.header("Location"), c.location) << c.target;
    }
}

TEST_F(SiteRoutesTest, UploadedFilesCannotRunScriptAsTheSite) {
    // Does nothing when the folder is already there.
    std::filesystem::create_directories(site_.site() / "images");
    {
        // The inner scope closes the stream, so the whole file is on disk before the server is
        // asked for it.
        std::ofstream svg(site_.site() / "images" / "pd_x.svg");
        svg << "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
    }
    Reply r = site_.client().get("/images/pd_x.svg");
    EXPECT_EQ(r.status, 200);
    // The sandbox policy makes a browser open the file with scripts off and in an origin of its
    // own, so the script in the SVG could not act as a page of this site.
    EXPECT_EQ(r.header("Content-Security-Policy"), "sandbox");
    EXPECT_EQ(r.header("X-Content-Type-Options"), "nosniff");
    // The policy does not depend on the SVG type: a PNG under the same path carries it too.
    EXPECT_EQ(site_.client().get("/images/pixel.png").header("Content-Security-Policy"), "sandbox");
}

}  // namespace
