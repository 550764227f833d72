// The sitemap's content pages: the lists, and every visible news item and promotion with
// the time it last changed.
#include <gtest/gtest.h>

#include <map>

#include "content_site.hpp"

using namespace content_testing;

namespace {

TEST(Sitemap, ListsTheContentPagesAndEachVisibleEntryWithItsLastChange) {
    ContentSite s;
    // The rows cover how the last change is chosen: an edit time wins (3), an item never edited
    // uses its publication time (4), an edit date that is no real date falls back to publication
    // (5), and no date at all gives no lastmod (6). Entry 7's edit time "11:00" lacks seconds and
    // comes out as 11:00:00.
    s.add_entry(news(3, "แก้แล้ว").on("2026-12-01", "09:30:00").edited("2026-12-10", "16:45:00"));
    s.add_entry(news(4, "ไม่เคยแก้").in("S", "P").on("2026-12-02", "08:00:00"));
    s.add_entry(news(5, "แก้ด้วยวันที่ผิด").in("ON").on("2026-12-03", "10:00:00").edited("2026-13-01", "10:00:00"));
    s.add_entry(news(6, "ไม่มีวันที่").on("", ""));
    s.add_entry(promotion(7, "โปรแก้แล้ว").on("2026-11-01", "09:00:00").edited("2026-12-05", "11:00"));
    // Closed entries and other groups must stay out; the comparison of whole maps at the end would
    // show them.
    s.add_entry(news(20, "ข่าวปิด").in("PN", "C"));
    s.add_entry(news(21, "กลุ่มอื่น").in("XX"));
    s.add_entry(promotion(22, "โปรปิด").in("P", "C"));

    Reply r = s.get("/sitemap.xml");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/xml; charset=utf-8");
    ASSERT_TRUE(r.body.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<urlset "));
    EXPECT_TRUE(r.body.ends_with("</urlset>\n"));

    // Each <url> is one location with an optional last change, and nothing else.
    const auto urls = between(r.body, "<url>", "</url>");
    // An opening tag without its closing partner would make the two counts differ.
    EXPECT_EQ(occurrences(r.body, "<url>"), urls.size());
    std::map<std::string, std::string> lastmod;  // location -> last change ("" when none)
    for (const std::string& url : urls) {
        const auto locs = between(url, "<loc>", "</loc>");
        const auto mods = between(url, "<lastmod>", "</lastmod>");
        ASSERT_EQ(locs.size(), 1u) << url;
        ASSERT_LE(mods.size(), 1u) << url;
        // Rebuilding the text from its parts and comparing it whole catches an extra element, a
        // stray blank or a wrong order.
        EXPECT_EQ(url, "<loc>" + locs[0] + "</loc>" + (mods.empty() ? "" : "<lastmod>" + mods[0] + "</lastmod>"));
        // The insert reports false when the location is already there, so a page listed twice
        // fails here.
        EXPECT_TRUE(lastmod.emplace(locs[0], mods.empty() ? "" : mods[0]).second) << "twice: " << locs[0];
    }

    for (const char* page : {"/news", "/promotions", "/reviews", "/enquiry", "/privacy"}) {
        EXPECT_TRUE(lastmod.contains(kOrigin + page)) << page;
    }
    const std::map<std::string, std::string> entries = {
        {"/news/3", "2026-12-10T16:45:00+07:00"},
        {"/news/4", "2026-12-02T08:00:00+07:00"},
        {"/news/5", "2026-12-03T10:00:00+07:00"},
        {"/news/6", ""},
        {"/promotions/7", "2026-12-05T11:00:00+07:00"},
    };
    std::map<std::string, std::string> listed;
    for (const auto& [loc, modified] : lastmod) {
        // The slash after the name leaves out the list pages themselves, which were checked above.
        if (loc.starts_with(kOrigin + "/news/") || loc.starts_with(kOrigin + "/promotions/")) {
            listed.emplace(loc.substr(kOrigin.size()), modified);
        }
    }
    EXPECT_EQ(listed, entries);
}

// What staff publish cannot be read: the sitemap, the lists and the entries' pages all
// answer 503 to be asked again, never a sitemap without them (search engines would take
// every news page for removed) nor an empty list or "not found".
TEST(Sitemap, IsUnavailableWhileTheNewsCannotBeRead) {
    ContentSite s;
    s.add_entry(news(3, "ข่าว"));
    s.add_entry(promotion(4, "โปร"));
    s.site.db().run("DROP TABLE CONFIG.NEWPXR_PROMOTION_NEWS");

    for (const char* path : {"/sitemap.xml", "/news", "/news/3", "/promotions", "/promotions/4"}) {
        Reply r = s.get(path);
        EXPECT_EQ(r.status, 503) << path;
        EXPECT_EQ(r.header("Retry-After"), "60") << path;
        EXPECT_EQ(r.body.find("<url>"), std::string::npos) << path;
    }
}

}  // namespace

namespace {

// What search engines read first: where the sitemap is, with the site's public origin; both
// answer GET and HEAD only, other methods a plain 405.
TEST(SearchEngines, RobotsNameTheSitemapAndBothFilesTakeGetOnly) {
    ContentSite s;
    Reply robots = s.get("/robots.txt");
    EXPECT_EQ(robots.status, 200);
    EXPECT_EQ(robots.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(robots.body, "User-agent: *\nDisallow: /backend_setting/\nDisallow: /api/\n\nSitemap: " + kOrigin +
                               "/sitemap.xml\n");
    for (const char* path : {"/robots.txt", "/sitemap.xml"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(s.site.client().request("HEAD", path).status, 200);
        for (const char* method : {"POST", "PUT", "DELETE"}) {
            Reply refused = s.site.client().request(method, path);
            EXPECT_EQ(refused.status, 405) << method;
            EXPECT_EQ(refused.header("Content-Type"), "text/plain; charset=utf-8") << method;
            EXPECT_EQ(refused.body, "Method not allowed\n") << method;
        }
    }
}

}  // namespace
