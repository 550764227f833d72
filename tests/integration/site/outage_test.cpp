// The whole site while its database cannot be read: every page whose own data is in the
// database answers 503 with Retry-After and the Thai line (never a page without its data,
// which caches and search engines would keep), the sitemap too, and every page answers
// again once the database is back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "real_site.hpp"
#include "rendering/renderer.hpp"

using site_testing::Reply;

namespace {

enum class During {
    Unavailable,  // 503: the page's own data is in the database
    Shown,        // 200: the page reads nothing of its own (its brand menus are left out)
};

struct Address {
    const char* page_file;  // the page file below the site folder that answers it
    const char* target;
    During during;
};

// Every page address the site answers, by the page file that shows it. Pages below a page
// (models, news items, promotions) are answered by their family's page file.
const Address kAddresses[] = {
    {"index.html", "/", During::Unavailable},
    {"index.html", "/index.html", During::Unavailable},
    {"product_motorcycle.html", "/product_motorcycle", During::Unavailable},
    {"product_motorcycle.html", "/product_motorcycle?part=rest", During::Unavailable},
    {"product_motorcycle.html", "/product_motorcycle?part=all", During::Unavailable},
    {"product_used_motorcycle.html", "/product_used_motorcycle", During::Unavailable},
    {"product_used_motorcycle.html", "/product_used_motorcycle?part=rest", During::Unavailable},
    {"product_ev.html", "/product_ev", During::Unavailable},
    {"product_used_ev.html", "/product_used_ev", During::Unavailable},
    {"model.html", "/product_motorcycle/HON/CB150", During::Unavailable},
    {"model.html", "/product_used_motorcycle/HON/WAVE110-U", During::Unavailable},
    {"model.html", "/product_ev/YAD/Y-10000", During::Unavailable},
    {"model.html", "/product_used_ev/YAD/Y-USED", During::Unavailable},
    {"news.html", "/news", During::Unavailable},
    {"news.html", "/news?page=2", During::Unavailable},
    {"news_item.html", "/news/3", During::Unavailable},
    {"promotions.html", "/promotions", During::Unavailable},
    {"promotion.html", "/promotions/4", During::Unavailable},
    {"reviews.html", "/reviews", During::Unavailable},
    {"branches.html", "/branches", During::Unavailable},
    {"search.html", "/search?q=wave", During::Unavailable},
    {"search.html", "/search", During::Shown},  // no query: nothing to read
    {"enquiry.html", "/enquiry", During::Unavailable},
    {"privacy.html", "/privacy", During::Shown},
    {"backend_setting/index.html", "/backend_setting/index.html", During::Shown},  // the login page
    {"backend_setting/index.html", "/backend_setting/", During::Shown},
    {"backend_setting/main.html", "/backend_setting/main.html", During::Unavailable},
    {"backend_setting/main_motorcycle_fuel.html", "/backend_setting/main_motorcycle_fuel.html", During::Unavailable},
    {"backend_setting/main_used_motorcycle_fuel.html", "/backend_setting/main_used_motorcycle_fuel.html",
     During::Unavailable},
    {"backend_setting/main_motorcycle_ev.html", "/backend_setting/main_motorcycle_ev.html", During::Unavailable},
    {"backend_setting/main_used_motorcycle_ev.html", "/backend_setting/main_used_motorcycle_ev.html",
     During::Unavailable},
    {"backend_setting/main_promotion.html", "/backend_setting/main_promotion.html", During::Unavailable},
    {"backend_setting/main_news.html", "/backend_setting/main_news.html", During::Unavailable},
    {"backend_setting/main_product_review.html", "/backend_setting/main_product_review.html", During::Unavailable},
    {"backend_setting/main_enquiry.html", "/backend_setting/main_enquiry.html", During::Unavailable},
    {"backend_setting/main_settings.html", "/backend_setting/main_settings.html", During::Unavailable},
};

// Page files that are no page of their own address: the site's 404 page.
const std::set<std::string> kNoAddress = {"404.html"};

class OutageTest : public ::testing::Test {
protected:
    Reply get(const Address& a) { return s_.get(a.target); }

    // Moves the database files away (as a stopped server or a lost disk leaves them), and back.
    void stop_database() { std::filesystem::rename(s_.site.db().folder(), away()); }
    void start_database() { std::filesystem::rename(away(), s_.site.db().folder()); }
    std::filesystem::path away() { return s_.site.db().folder().string() + "-away"; }

    site_testing::RealSite s_;
};

TEST_F(OutageTest, TheTableNamesEveryPageFileOfTheSite) {
    std::set<std::string> covered = kNoAddress;
    for (const Address& a : kAddresses) covered.insert(a.page_file);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s_.site.site())) {
        const std::string relative = std::filesystem::relative(entry.path(), s_.site.site()).string();
        if (entry.path().extension() == ".html" && relative.find("templates/") == std::string::npos) {
            files.insert(relative);
        }
    }
    EXPECT_EQ(files, covered);
}

TEST_F(OutageTest, EveryPageWithDataOfItsOwnAnswers503UntilTheDatabaseIsBack) {
    stop_database();
    for (const Address& a : kAddresses) {
        Reply r = get(a);
        if (a.during == During::Unavailable) {
            EXPECT_EQ(r.status, 503) << a.target;
            EXPECT_EQ(r.header("Retry-After"), rendering::kRetryAfterSeconds) << a.target;
            EXPECT_TRUE(r.body == std::string(rendering::kCannotShowNow) + "\n") << a.target << ": " << r.body.substr(0, 200);
        } else {
            EXPECT_EQ(r.status, 200) << a.target;
            EXPECT_NE(r.body.find("</html>"), std::string::npos) << a.target;
        }
    }
    // The addresses search engines read the site's pages from, and a model that may not exist.
    for (const char* target : {"/sitemap.xml", "/product_motorcycle/HON/NOPE"}) {
        Reply r = s_.site.client().get(target);
        EXPECT_EQ(r.status, 503) << target;
        EXPECT_EQ(r.header("Retry-After"), rendering::kRetryAfterSeconds) << target;
    }
    // What names nothing is still not found.
    EXPECT_EQ(s_.site.client().get("/no-such-page").status, 404);

    start_database();
    for (const Address& a : kAddresses) {
        Reply r = get(a);
        EXPECT_EQ(r.status, 200) << a.target << " " << r.body.substr(0, 200);
        EXPECT_EQ(r.header("Retry-After"), "") << a.target;
    }
    Reply map = s_.site.client().get("/sitemap.xml");
    EXPECT_EQ(map.status, 200);
    EXPECT_NE(map.body.find("/product_motorcycle/HON/CB150</loc>"), std::string::npos);
}

// A flood of addresses of models that do not exist must not cost a catalogue query each:
// with the catalogue's own query failing, they still get the 404 page, while a model the
// ERP has waits (503).
TEST(MissingModels, GetTheNotFoundPageWithoutTheCatalogueQuery) {
    site_testing::RealSite s;
    s.site.db().run("ALTER TABLE TARVODB.PRODUCT_FAMILY RENAME TO family_rows");
    for (const char* target : {"/product_motorcycle/HON/NOPE", "/product_ev/XXX/NOPE", "/product_used_ev/HON/CB150"}) {
        EXPECT_TRUE(site_testing::is_not_found_page(s.get(target))) << target;
    }
    EXPECT_EQ(s.get("/product_motorcycle/HON/CB150").status, 503);
    EXPECT_EQ(s.get("/product_motorcycle").status, 503);
}

}  // namespace
