// The catalogue's pages as the route table declares them: the four public pages at their
// three addresses with their own data, a long page's parts, the back-office pages with
// every model behind the login gate, and the start page's counts.
#include <gtest/gtest.h>

#include <string>

#include "real_site.hpp"

using site_testing::Reply;

namespace {

struct PublicPage {
    const char* path;
    const char* listed;  // a model page the page links
    const char* hidden;  // a model it does not show (hidden, or not of its listing)
};

const PublicPage kPublicPages[] = {
    {"/product_motorcycle", "/product_motorcycle/HON/CB150", "/product_motorcycle/HON/SCOOPY"},
    {"/product_used_motorcycle", "/product_used_motorcycle/HON/WAVE110-U", "/product_used_motorcycle/HON/WAVE125-U"},
    {"/product_ev", "/product_ev/YAD/Y-10000", "/product_ev/YAD/Y-HIDDEN"},
    {"/product_used_ev", "/product_used_ev/YAD/Y-USED", "/product_used_ev/YAD/Y-USED-NOSTOCK"},
};

TEST(CataloguePages, EachPublicPageShowsItsListedModelsAtItsThreeAddresses) {
    site_testing::RealSite s;
    for (const PublicPage& p : kPublicPages) {
        const Reply page = s.get(p.path);
        ASSERT_EQ(page.status, 200) << p.path;
        EXPECT_NE(page.body.find(p.listed), std::string::npos) << p.path;
        EXPECT_EQ(page.body.find(p.hidden), std::string::npos) << p.path;
        for (const std::string& other : {std::string(p.path) + ".html", std::string(p.path) + "/"}) {
            const Reply same = s.get(other);
            EXPECT_EQ(same.status, 200) << other;
            EXPECT_EQ(same.body, page.body) << other;
        }
    }
    // A fuel page's rest is the families its first part leaves out: none, on this catalogue.
    const Reply rest = s.get("/product_motorcycle?part=rest");
    EXPECT_EQ(rest.status, 200);
    EXPECT_EQ(rest.body.find("/product_motorcycle/HON/CB150"), std::string::npos);
    EXPECT_NE(s.get("/product_motorcycle?part=all").body.find("/product_motorcycle/HON/CB150"), std::string::npos);
}

TEST(CataloguePages, TheBackOfficeListsEveryModelOfItsListingBehindTheGate) {
    site_testing::RealSite s;
    struct Case {
        const char* path;
        const char* count;  // every model row of the listing, shown or not
    } const cases[] = {
        {"/backend_setting/main_motorcycle_fuel", "<strong>13</strong> รุ่น"},
        {"/backend_setting/main_used_motorcycle_fuel", "<strong>1</strong> รุ่น"},
        {"/backend_setting/main_motorcycle_ev", "<strong>11</strong> รุ่น"},
        {"/backend_setting/main_used_motorcycle_ev", "<strong>1</strong> รุ่น"},
    };
    for (const Case& c : cases) {
        const Reply page = s.get(c.path);
        ASSERT_EQ(page.status, 200) << c.path;
        EXPECT_NE(page.body.find(c.count), std::string::npos) << c.path;
        EXPECT_EQ(page.header("Cache-Control"), "no-store") << c.path;
        EXPECT_EQ(s.site.client().get(c.path).status, 303) << c.path << " without a session";
    }
    const Reply start = s.get("/backend_setting/main");
    EXPECT_EQ(start.status, 200);
    EXPECT_NE(start.body.find("/backend_setting/main_motorcycle_fuel.html"), std::string::npos);
    EXPECT_EQ(s.site.client().get("/backend_setting/main").status, 303);
}

}  // namespace
