// The page of one news item ("/news/12") and of one promotion ("/promotions/7"): what
// they show, their structured data, and the 404 page for every address that names no
// visible entry.
#include <gtest/gtest.h>

#include "content_site.hpp"

using namespace content_testing;

namespace {

// A news item with every kind of part: picture and text, nothing (only blanks), text
// only, picture only (its text only blanks).
Entry full_news_item() {
    // The title holds all five characters HTML escapes (quotation mark, apostrophe, <, > and &),
    // so the page and the JSON-LD can each be checked for their own escaping. The setters return a
    // reference to the temporary from news(), which e copies before the statement ends.
    Entry e = news(5, "ฮอนด้า \"PCX\" <ใหม่> & 'ADV'").on("2026-12-14", "14:05:00").edited("2026-12-15", "09:00:00");
    e.summary = "สรุปข่าว";
    e.type = "EV";
    // Pictures and texts belong together by index: image 1 goes with text 1, image 4 with text 4.
    // Index 1 is empty in both, so a page should show three parts.
    e.images = {"part1.jpg", "", "", "part4.jpg"};
    e.texts = {"ข้อความแรก\nบรรทัดสอง", "  \n ", "ข้อความที่สาม", " \n"};
    return e;
}

// The NewsArticle of a page; fails the test when there is not exactly one.
nlohmann::json news_article(const std::string& html) {
    // The JSON-LD is parsed before it is searched, so the tests compare values and don't depend on
    // key order or spacing in the page.
    auto found = of_type(structured_data(html), "NewsArticle");
    EXPECT_EQ(found.size(), 1u);
    // An empty object lets the callers' value() lookups fall back to their defaults. On a null
    // value they would throw and hide the failure recorded above.
    return found.empty() ? nlohmann::json::object() : found.front();
}

TEST(NewsItemPage, ShowsTitleDateTypeAndEachFilledPartInOrder) {
    ContentSite s;
    s.add_entry(full_news_item());
    Reply r = s.get("/news/5");
    ASSERT_EQ(r.status, 200) << r.body;
    // In HTML the title must appear with its special characters as entities; the structured data
    // test expects the same title back unescaped.
    EXPECT_NE(r.body.find("<h1 class=\"article__title\">ฮอนด้า &#34;PCX&#34; &lt;ใหม่&gt; &amp; &#39;ADV&#39;</h1>"),
              std::string::npos);
    EXPECT_NE(r.body.find("<p class=\"article__lead\">สรุปข่าว</p>"), std::string::npos);
    // The entry stores only the code EV, and the page shows the name of that news type.
    EXPECT_NE(r.body.find("<span class=\"tag\">รถไฟฟ้า</span>"), std::string::npos);
    // The attribute has the ISO form with Thailand's +07:00 offset. The visible year is the
    // Buddhist one, 2026 + 543 = 2569.
    EXPECT_NE(r.body.find("<time datetime=\"2026-12-14T14:05:00+07:00\">14 ธันวาคม 2569 เวลา 14:05 น.</time>"),
              std::string::npos);
    EXPECT_NE(r.body.find("<link rel=\"canonical\" href=\"" + kOrigin + "/news/5\">"), std::string::npos);

    const auto parts = between(r.body, "<section class=\"article__part\">", "</section>");
    // Fatal because the lines below index the list. With the second stored part left out, parts[1]
    // is stored part 3 and parts[2] is stored part 4.
    ASSERT_EQ(parts.size(), 3u) << "the part with neither picture nor text is left out";
    EXPECT_NE(parts[0].find("src=\"/images/news/part1.jpg\""), std::string::npos);
    EXPECT_NE(parts[0].find("<p class=\"article__text\">ข้อความแรก\nบรรทัดสอง</p>"), std::string::npos);
    EXPECT_EQ(parts[1].find("<img"), std::string::npos);
    EXPECT_NE(parts[1].find("<p class=\"article__text\">ข้อความที่สาม</p>"), std::string::npos);
    EXPECT_NE(parts[2].find("src=\"/images/news/part4.jpg\""), std::string::npos);
    EXPECT_EQ(parts[2].find("article__text"), std::string::npos) << "a text of blanks shows no paragraph";
}

TEST(NewsItemPage, StructuredDataIsANewsArticleWithAbsolutePictures) {
    ContentSite s;
    s.add_entry(full_news_item());
    Reply r = s.get("/news/5");
    ASSERT_EQ(r.status, 200);
    const nlohmann::json article = news_article(r.body);
    // Parsing undoes the JSON escaping, so the headline must equal the raw title, quotes and angle
    // brackets included.
    EXPECT_EQ(article.value("headline", ""), full_news_item().title);
    EXPECT_EQ(article.value("url", ""), kOrigin + "/news/5");
    EXPECT_EQ(article.value("description", ""), "สรุปข่าว");
    EXPECT_EQ(article.value("datePublished", ""), "2026-12-14T14:05:00+07:00");
    EXPECT_EQ(article.value("dateModified", ""), "2026-12-15T09:00:00+07:00");
    // The default is a null value, so a missing "image" fails the comparison. The two empty
    // picture slots must not turn into addresses of the bare folder.
    EXPECT_EQ(article.value("image", nlohmann::json()),
              nlohmann::json::array({kOrigin + "/images/news/part1.jpg", kOrigin + "/images/news/part4.jpg"}));
    const auto crumbs = of_type(structured_data(r.body), "BreadcrumbList");
    ASSERT_EQ(crumbs.size(), 1u);
    // The last crumb is the page itself, and its address must be the absolute one used in "url".
    EXPECT_EQ(crumbs[0]["itemListElement"].back().value("item", ""), kOrigin + "/news/5");
}

// The publication is PN_DATE and PN_TIME; the last change the edit stamp when it is a
// date (and time) that is not earlier, else the publication again.
TEST(NewsItemPage, DatesOfTheStructuredDataFollowTheEditStampOnlyWhenItIsValidAndNotEarlier) {
    // Read each row as publication, edit stamp, expected dates. An edit at 14:04:59 against a
    // publication at 14:05:00 is one second too early, so the modified date falls back to
    // 14:05:00. A stamp without a time counts as midnight, but one with an impossible time such as
    // 25:00:00 is dropped whole, day included.
    struct Case {
        const char* what;
        std::string date, time, edit_date, edit_time;
        std::string published, modified;  // "" where the page gives none
    } cases[] = {
        {"edited later", "2026-12-14", "14:05:00", "2026-12-15", "09:00:00", "2026-12-14T14:05:00+07:00",
         "2026-12-15T09:00:00+07:00"},
        {"edit time without seconds", "2026-12-14", "14:05:00", "2026-12-15", "09:00", "2026-12-14T14:05:00+07:00",
         "2026-12-15T09:00:00+07:00"},
        {"edit day without a time", "2026-12-14", "14:05:00", "2026-12-15", "", "2026-12-14T14:05:00+07:00",
         "2026-12-15T00:00:00+07:00"},
        {"never edited", "2026-12-14", "14:05:00", "", "", "2026-12-14T14:05:00+07:00", "2026-12-14T14:05:00+07:00"},
        {"edited the same second", "2026-12-14", "14:05:00", "2026-12-14", "14:05:00", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"stamp a second earlier", "2026-12-14", "14:05:00", "2026-12-14", "14:04:59", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"stamp a day earlier", "2026-12-14", "14:05:00", "2026-12-13", "20:00:00", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"day of another form", "2026-12-14", "14:05:00", "15/12/2026", "09:00:00", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"no such day", "2026-12-14", "14:05:00", "2026-02-30", "09:00:00", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"no such time", "2026-12-14", "14:05:00", "2026-12-15", "25:00:00", "2026-12-14T14:05:00+07:00",
         "2026-12-14T14:05:00+07:00"},
        {"a day in the time's place", "2026-12-14", "14:05:00", "2026-12-15", "2026-12-16",
         "2026-12-14T14:05:00+07:00", "2026-12-14T14:05:00+07:00"},
        {"published without a time", "2026-12-14", "", "", "", "2026-12-14T00:00:00+07:00",
         "2026-12-14T00:00:00+07:00"},
        {"no publication day", "", "", "2026-12-15", "09:00:00", "", ""},
    };
    // One site serves all cases; each adds its own entry under the next id, so no case sees
    // another's dates.
    ContentSite s;
    int id = 1;
    for (const Case& c : cases) {
        Entry e;
        e.id = id++;
        e.title = c.what;
        // Date and time are assigned even when empty, because Entry has defaults for both. Left
        // alone, the case without a publication day would be published on 2026-12-01.
        e.date = c.date;
        e.time = c.time;
        e.edit_date = c.edit_date;
        e.edit_time = c.edit_time;
        s.add_entry(e);
        Reply r = s.get("/news/" + std::to_string(e.id));
        ASSERT_EQ(r.status, 200) << c.what;
        const nlohmann::json article = news_article(r.body);
        // value() gives "" for an absent key, which is how the last case checks that no date is
        // given at all, not even from its valid edit stamp.
        EXPECT_EQ(article.value("datePublished", ""), c.published) << c.what;
        EXPECT_EQ(article.value("dateModified", ""), c.modified) << c.what;
        // Both dates have the same fixed-width form and offset, so comparing them as text orders
        // them by time. Where both are absent, "" >= "" holds as well.
        EXPECT_GE(article.value("dateModified", ""), article.value("datePublished", "")) << c.what;
    }
}

TEST(EntryPages, AddressesThatNameNoVisibleEntryGetTheNotFoundPage) {
    ContentSite s;
    // The first three cover the visible news: groups PN, S and ON, open or pinned. Then come a
    // closed item and one of an unknown group. Among the promotions only the open one is visible;
    // pinned counts as visible for news alone.
    s.add_entry(news(12, "ข่าวเปิด"));
    s.add_entry(news(13, "ข่าวปักหมุด").in("S", "P"));
    s.add_entry(news(14, "ข่าวออนไลน์").in("ON"));
    s.add_entry(news(20, "ข่าวปิด").in("PN", "C"));
    s.add_entry(news(21, "กลุ่มอื่น").in("XX"));
    s.add_entry(promotion(30, "โปรเปิด").picture("p30.jpg"));
    s.add_entry(promotion(31, "โปรปิด").in("P", "C"));
    s.add_entry(promotion(32, "โปรปักหมุด").in("P", "P"));

    for (const char* shown : {"/news/12", "/news/13", "/news/14", "/promotions/30"}) {
        EXPECT_EQ(s.get(shown).status, 200) << shown;
    }
    // Besides hidden entries, the list has ids asked for under the wrong section (30 as news, 12
    // as a promotion) and spellings a lenient number parser would take for 12, such as 012, +12
    // and 12.0. The id of twenty nines is beyond 64 bits and must be refused, not wrapped or
    // raised as an error.
    for (const char* hidden : {"/news/20", "/news/21", "/news/30", "/news/999", "/news/abc", "/news/012", "/news/-12",
                               "/news/+12", "/news/12/extra", "/news/12/", "/news/12.0", "/news/0",
                               "/news/99999999999999999999", "/promotions/12", "/promotions/31", "/promotions/32",
                               "/promotions/030", "/promotions/x"}) {
        EXPECT_TRUE(IsNotFoundPage(s.get(hidden))) << hidden;
    }
}

// A table that cannot be read says nothing about the entry: 503, to be asked again, and
// never the 404 page search engines take for "gone".
TEST(EntryPages, AnEntryThatCannotBeReadNowIsNoMissingPage) {
    ContentSite s;
    s.add_entry(news(12, "ข่าวเปิด"));
    s.add_entry(promotion(30, "โปรเปิด").picture("p30.jpg"));
    // The rename comes after the rows are added, since adding needs the table. It stays in force
    // to the end of the test, so the 404 for "/news/abc" must come without a successful read.
    s.site.db().run("ALTER TABLE CONFIG.NEWPXR_PROMOTION_NEWS RENAME TO moved_away");
    for (const char* path : {"/news/12", "/promotions/30"}) {
        Reply r = s.get(path);
        EXPECT_EQ(r.status, 503) << path;
        // Retry-After is in seconds, so a crawler is told to come back after a minute.
        EXPECT_EQ(r.header("Retry-After"), "60") << path;
    }
    // An address that could name no entry at all is still not found.
    EXPECT_TRUE(IsNotFoundPage(s.get("/news/abc")));
}

TEST(PromotionPage, ShowsTheOpenPromotionWithItsPicture) {
    ContentSite s;
    s.add_entry(promotion(30, "ดาวน์ 0% ทุกรุ่น").on("2026-11-02", "09:30:00").picture("p30.jpg"));
    Reply r = s.get("/promotions/30");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_NE(r.body.find("<h1 class=\"article__title\">ดาวน์ 0% ทุกรุ่น</h1>"), std::string::npos);
    // The picture comes from the promotions folder, not the news one, and the title doubles as its
    // alternative text. The img address is relative to the site, while the og:image below must
    // carry the origin because other sites read it.
    EXPECT_NE(r.body.find("<img src=\"/images/promotions/p30.jpg\" alt=\"ดาวน์ 0% ทุกรุ่น\""), std::string::npos);
    EXPECT_NE(r.body.find("<meta property=\"og:image\" content=\"" + kOrigin + "/images/promotions/p30.jpg\">"),
              std::string::npos);
    // Unlike a news item, a promotion shows only the day to the reader, without a leading zero.
    // The time of 09:30 stays in the attribute.
    EXPECT_NE(r.body.find("<time datetime=\"2026-11-02T09:30:00+07:00\">2 พฤศจิกายน 2569</time>"), std::string::npos);
    const auto crumbs = of_type(structured_data(r.body), "BreadcrumbList");
    ASSERT_EQ(crumbs.size(), 1u);
    // The last crumb carries the promotion's own title and address.
    EXPECT_EQ(crumbs[0]["itemListElement"].back().value("name", ""), "ดาวน์ 0% ทุกรุ่น");
    EXPECT_EQ(crumbs[0]["itemListElement"].back().value("item", ""), kOrigin + "/promotions/30");
}

}  // namespace
