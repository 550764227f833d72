// Page files that are no page of their own address: a family's page file (its pages exist
// only below their parent), the search page's file name, and the shared templates, which
// are pieces of pages. They answer 404 (the site's 404 page on public addresses), while the
// pages they make answer at their own addresses.
#include <gtest/gtest.h>

#include "real_site.hpp"

using site_testing::Reply;

namespace {

TEST(PageFiles, ThoseThatOnlyMakeSenseElsewhereAndTheTemplatesAnswer404) {
    site_testing::RealSite s;
    for (const char* target : {"/model.html", "/model", "/model/", "/news_item.html", "/news_item", "/promotion.html",
                               "/promotion", "/search.html", "/templates/navbar.html", "/templates/footer.html",
                               "/templates/head_links.html", "/templates/navbar", "/templates/", "/templates"}) {
        Reply r = s.get(target);
        EXPECT_TRUE(site_testing::is_not_found_page(r)) << target << ": " << r.status << " " << r.body.substr(0, 200);
    }
    // The back office's templates: behind the gate like every back-office path, then 404.
    for (const char* target : {"/backend_setting/templates/backend_head.html",
                               "/backend_setting/templates/datatable_code.html", "/backend_setting/templates/backend_js",
                               "/backend_setting/templates/", "/backend_setting/templates"}) {
        Reply r = s.get(target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body, "404 page not found\n") << target;
        EXPECT_EQ(s.site.client().get(target).status, 303) << target << " without a session";
    }
}

TEST(PageFiles, ThePagesTheyMakeAnswerAtTheirAddresses) {
    site_testing::RealSite s;
    for (const char* target : {"/product_motorcycle/HON/CB150", "/news/3", "/promotions/4", "/search", "/search?q=wave",
                               "/promotions", "/news", "/index.html", "/privacy"}) {
        Reply r = s.get(target);
        EXPECT_EQ(r.status, 200) << target;
        EXPECT_NE(r.body.find("</html>"), std::string::npos) << target;
    }
    EXPECT_NE(s.get("/search?q=wave").body.find("/product_motorcycle/HON/WAVE110"), std::string::npos);
}

}  // namespace
