// What every answer tells the browser: no other site may frame a page (the enquiry form,
// the back office), content types are not guessed, other sites learn only the origin a
// visitor came from, and pages load scripts, styles and pictures from the site itself;
// uploaded files keep their own sandbox policy.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "real_site.hpp"

using site_testing::Reply;

namespace {

constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob: https://i.ytimg.com; "
    "font-src 'self'; connect-src 'self'; frame-src https://www.youtube-nocookie.com https://www.youtube.com; "
    "object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'";

// The fields every answer has, once each; the page policy among its policies (a handler's
// own policy comes beside it, and the browser enforces both).
void expect_common_headers(const Reply& r, const std::string& what) {
    for (const auto& [name, value] : {std::pair{"X-Frame-Options", "SAMEORIGIN"}, std::pair{"X-Content-Type-Options", "nosniff"},
                                      std::pair{"Referrer-Policy", "strict-origin-when-cross-origin"}}) {
        EXPECT_EQ(r.headers_named(name), std::vector<std::string>{value}) << what;
    }
    const std::vector<std::string> policies = r.headers_named("Content-Security-Policy");
    EXPECT_EQ(std::count(policies.begin(), policies.end(), kPagePolicy), 1) << what;
}

TEST(SecurityHeaders, EveryKindOfAnswerCarriesThem) {
    site_testing::RealSite s;
    s.site.db().run("ALTER TABLE TARVODB.product_basebrand RENAME TO brand_rows");  // the catalogue: 503
    const struct {
        const char* target;
        int status;
        bool staff;
        std::vector<std::string> policies = {kPagePolicy};
    } cases[] = {
        {"/", 200, false},
        {"/enquiry", 200, false},
        {"/news/3", 200, false},
        {"/product_motorcycle", 503, false},
        {"/no-such-page", 404, false},
        {"/model.html", 404, false},
        // The back office's own frame rule comes beside the page policy.
        {"/backend_setting/main_promotion.html", 200, true, {"frame-ancestors 'self'", kPagePolicy}},
        {"/backend_setting/main_promotion.html", 303, false, {"frame-ancestors 'self'", kPagePolicy}},  // the gate
        {"/backend_setting/index.html", 200, false, {"frame-ancestors 'self'", kPagePolicy}},
        {"/a/../index", 301, false},                            // the router's redirect
        {"/assets/css/site.css", 200, false},
        {"/sitemap.xml", 503, false},
        {"/robots.txt", 200, false},
        {"/api/branches?pr_code=13", 200, false},
        {"/api/promotion/save", 401, false, {"frame-ancestors 'self'", kPagePolicy}},
        {"/login", 303, false, {"frame-ancestors 'self'", kPagePolicy}},
    };
    for (const auto& c : cases) {
        Reply r = s.site.client().get(c.target, c.staff ? s.site.logged_in() : site_testing::HeaderList{});
        const std::string what = std::string(c.target) + (c.staff ? " (staff)" : "");
        EXPECT_EQ(r.status, c.status) << what;
        expect_common_headers(r, what);
        EXPECT_EQ(r.headers_named("Content-Security-Policy"), c.policies) << what;
    }
    // A request the server refuses before any route sees it.
    Reply refused = s.site.client().request("GET", "/", {{"Transfer-Encoding", "gzip"}});
    EXPECT_GE(refused.status, 400);
    expect_common_headers(refused, "a refused request");
}

TEST(SecurityHeaders, UploadedFilesKeepTheirSandboxPolicy) {
    site_testing::RealSite s;
    {
        std::ofstream svg(s.site.site() / "images" / "pd_x.svg");
        svg << "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
    }
    Reply r = s.site.client().get("/images/pd_x.svg");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers_named("Content-Security-Policy"), (std::vector<std::string>{"sandbox", kPagePolicy}));
    expect_common_headers(r, "an uploaded file");
}

}  // namespace
