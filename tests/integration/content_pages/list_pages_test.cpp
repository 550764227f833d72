// The lists of news, promotions and video reviews: 12 a page, newest first, only what is
// visible, the page links, and the reviews' structured data.
#include <gtest/gtest.h>

#include "content_site.hpp"
#include "public_site/content_pages.hpp"

using namespace content_testing;

namespace {

// The page count is at least 1, so an empty list still has a page 1. Text that is no whole number,
// or a number below 1, falls back to page 1, and a number past the end becomes the last page: "99"
// of 13 items gives page 2 of 2. Numbers too long for 64 bits are held to the same range instead
// of being treated as text.
TEST(PageOf, KeepsThePageAskedForWithinThePagesThereAre) {
    struct Case {
        const char* asked;
        std::size_t total;
        // A previous or next of 0 means there is no such page, so the caller has no link to draw.
        std::int64_t page, pages, previous, next;
    } cases[] = {
        {"", 0, 1, 1, 0, 0},      {"1", 0, 1, 1, 0, 0},    {"3", 0, 1, 1, 0, 0},    {"", 12, 1, 1, 0, 0},
        {"", 13, 1, 2, 0, 2},     {"2", 13, 2, 2, 1, 0},   {"99", 13, 2, 2, 1, 0},  {"2", 25, 2, 3, 1, 3},
        {"3", 36, 3, 3, 2, 0},    {"0", 13, 1, 2, 0, 2},   {"-1", 13, 1, 2, 0, 2},  {"abc", 13, 1, 2, 0, 2},
        {"1.5", 13, 1, 2, 0, 2},  {"2x", 13, 1, 2, 0, 2},  {" 2", 13, 1, 2, 0, 2},  {"", 24, 1, 2, 0, 2},
        {"99999999999999999999", 13, 2, 2, 1, 0},  {"-99999999999999999999", 13, 1, 2, 0, 2},
    };
    for (const Case& c : cases) {
        const public_site::Paging p = public_site::page_of(c.asked, c.total);
        // Comparing the five numbers as one vector prints them together on a failure. The cast is
        // needed because braces refuse to narrow an unsigned total to a signed element.
        EXPECT_EQ((std::vector<std::int64_t>{p.Page, p.Pages, p.Previous, p.Next, p.Total}),
                  (std::vector<std::int64_t>{c.page, c.pages, c.previous, c.next, static_cast<std::int64_t>(c.total)}))
            << "\"" << c.asked << "\" of " << c.total;
    }
}

// The addresses the cards of a list page lead to, in order.
std::vector<std::string> card_links(const std::string& html, const std::string& card_class) {
    // The class is matched as a prefix, so a card with an added modifier, such as
    // promo-card--text, is captured as well. The href has to follow the class directly.
    return captures(html, "<a class=\"" + card_class + "[^\"]*\" href=\"([^\"]*)\"");
}

// Thirteen visible items are one more than a page holds, so page 2 carries exactly item 1 and both
// page links can be tested.
TEST(NewsList, ShowsTwelveVisibleItemsAPageNewestFirst) {
    ContentSite s;
    for (int id = 1; id <= 13; ++id) {
        const char* groups[] = {"PN", "S", "ON"};
        // Each item gets a day of its own, which makes newest first the same as highest id first.
        // The padding keeps the day at two digits.
        const std::string day = (id < 10 ? "0" : "") + std::to_string(id);
        // The remainders spread the items over the three news groups and both visible statuses:
        // items 4, 8 and 12 get "P", the others "O". Dropping a group or a status from the filter
        // would remove links from the expected lists.
        s.add_entry(news(id, "ข่าว " + std::to_string(id))
                        .in(groups[id % 3], id % 4 ? "O" : "P")
                        .on("2026-11-" + day, "08:00:00"));
    }
    // A closed item, a promotion and a news item of an unlisted group must stay out. Any one let
    // through would add a link to one of the two pages.
    s.add_entry(news(40, "ปิดแล้ว").in("PN", "C"));
    s.add_entry(promotion(41, "โปรโมชั่น"));
    s.add_entry(news(42, "กลุ่มอื่น").in("XX"));

    std::vector<std::string> first, second;
    for (int id = 13; id >= 2; --id) first.push_back("/news/" + std::to_string(id));
    second.push_back("/news/1");
    struct Case {
        std::string target;
        std::vector<std::string> links;
        bool previous, next;
    } cases[] = {
        {"/news", first, false, true},          {"/news?page=1", first, false, true},
        {"/news?page=2", second, true, false},  {"/news?page=99", second, true, false},
        {"/news?page=abc", first, false, true}, {"/news?page=0", first, false, true},
    };
    // Each page of the list names itself as its address.
    for (const auto& [target, canonical] : {std::pair{"/news?page=2", "/news?page=2"}, std::pair{"/news?page=1", "/news"},
                                            std::pair{"/news?page=abc", "/news"}, std::pair{"/news?page=99", "/news?page=2"}}) {
        // The address is built from the page really shown, not from the text asked for: page=99
        // names page 2, and page 1 drops its query so that the list has one address.
        EXPECT_NE(s.get(target).body.find("<link rel=\"canonical\" href=\"" + kOrigin + canonical + "\">"),
                  std::string::npos)
            << target;
    }
    for (const Case& c : cases) {
        Reply r = s.get(c.target);
        ASSERT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(captures(r.body, "<h2 class=\"news-card__title h5\"><a href=\"([^\"]*)\""), c.links) << c.target;
        const bool last = c.links == second;
        EXPECT_NE(r.body.find(std::string("หน้า ") + (last ? "2" : "1") + " จาก 2"), std::string::npos) << c.target;
        // Comparing presence with a flag tests absence as strictly as presence. With two pages, a
        // previous link can only lead to page 1 and a next link only to page 2.
        EXPECT_EQ(r.body.find("href=\"?page=1\" rel=\"prev\"") != std::string::npos, c.previous) << c.target;
        EXPECT_EQ(r.body.find("href=\"?page=2\" rel=\"next\"") != std::string::npos, c.next) << c.target;
        EXPECT_EQ(r.body.find("<title>ข่าวสารและกิจกรรม หน้า 2 |") != std::string::npos, last) << c.target;
    }
}

// Promotions 2 and 3 were edited on the same day, so the time has to decide between them: 17:00
// comes before 07:00, and the older edit of promotion 1 comes last.
TEST(PromotionList, ShowsTheOpenPromotionsEditedLastFirst) {
    ContentSite s;
    s.add_entry(promotion(1, "เก่า").edited("2026-12-01", "08:00:00").picture("p1.jpg"));
    s.add_entry(promotion(2, "แก้ล่าสุด").edited("2026-12-10", "17:00:00"));
    s.add_entry(promotion(3, "แก้วันเดียวกันเช้ากว่า").edited("2026-12-10", "07:00:00").picture("p3.jpg"));
    // The next three entries carry the latest edit date, so any of them would head the list if the
    // filter let it in. Status "P" hides a promotion, although it leaves a news item visible.
    s.add_entry(promotion(4, "ปิดแล้ว").in("P", "C").edited("2026-12-12", ""));
    s.add_entry(promotion(5, "ปักหมุด").in("P", "P").edited("2026-12-12", ""));
    s.add_entry(news(6, "ข่าว").edited("2026-12-12", ""));

    Reply r = s.get("/promotions");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(card_links(r.body, "promo-card"),
              (std::vector<std::string>{"/promotions/2", "/promotions/3", "/promotions/1"}));
    // Promotion 2 has no picture, so its card takes the text variant instead of an image.
    EXPECT_NE(r.body.find("<a class=\"promo-card promo-card--text\" href=\"/promotions/2\">"), std::string::npos);
    EXPECT_NE(r.body.find("<img src=\"/images/promotions/p3.jpg\""), std::string::npos);
    EXPECT_EQ(r.body.find("list-paging"), std::string::npos) << "one page needs no page links";
}

// Each list has a stored entry that is not visible, so this covers filtering down to nothing. The
// answer stays 200 with a note, not an error.
TEST(ContentLists, SayThereIsNothingYetWhenNothingIsVisible) {
    ContentSite s;
    s.add_entry(news(1, "ปิดแล้ว").in("PN", "C"));
    s.add_entry(promotion(2, "โปรปิด").in("P", "C"));
    s.add_review(review(1, "ซ่อน", "https://youtu.be/abc").hidden());
    struct Case {
        const char* target;
        const char* note;
    } cases[] = {
        {"/news", "ยังไม่มีข่าวสารในขณะนี้"},
        {"/promotions", "ยังไม่มีโปรโมชั่นในขณะนี้"},
        {"/reviews", "ยังไม่มีวิดีโอรีวิวในขณะนี้"},
    };
    for (const Case& c : cases) {
        Reply r = s.get(c.target);
        ASSERT_EQ(r.status, 200) << c.target;
        EXPECT_NE(r.body.find(c.note), std::string::npos) << c.target;
        EXPECT_EQ(r.body.find("list-paging"), std::string::npos) << c.target;
        EXPECT_EQ(of_type(structured_data(r.body), "VideoObject").size(), 0u) << c.target;
    }
}

// Thirteen reviews are shown: 13 down to 2 fill the first page and review 1 is left for the
// second. Hidden review 14 would otherwise come first.
TEST(ReviewList, ShowsTheShownReviewsWithTheirVideosAndVideoObjects) {
    ContentSite s;
    s.add_review(review(1, "หน้าสอง", "https://youtu.be/page2vid"));
    for (int id = 2; id <= 11; ++id) {
        s.add_review(review(id, "รีวิว " + std::to_string(id), "https://youtu.be/v" + std::to_string(id)));
    }
    // This review has no date and yet stands between 13 and 11, so a missing date does not push it
    // to the end. Its quotes and angle brackets must come through the structured data unchanged.
    Review other_site = review(12, "วิมีโอ \"ทดลองขับ\"", "https://vimeo.com/12345").on("", "");
    other_site.detail = "ขับจริง <ทางไกล>";
    s.add_review(other_site);
    // The video id is the v parameter alone and ends at the "&", while contentUrl below keeps the
    // whole link with its start time.
    Review watch = review(13, "ดูบนยูทูบ", "https://www.youtube.com/watch?v=w4tch&t=42s").on("2026-12-01", "");
    watch.type = "VR";
    s.add_review(watch);
    s.add_review(review(14, "ซ่อนไว้", "https://youtu.be/hidden").hidden());

    Reply r = s.get("/reviews");
    ASSERT_EQ(r.status, 200);
    // Eleven ids for twelve reviews: review 12 is not on YouTube and adds none.
    std::vector<std::string> videos{"w4tch"};
    for (int id = 11; id >= 2; --id) videos.push_back("v" + std::to_string(id));
    EXPECT_EQ(captures(r.body, "data-yt-id=\"([^\"]*)\""), videos);
    EXPECT_EQ(captures(r.body, "<a class=\"btn btn-sm btn-outline-primary align-self-start\" href=\"([^\"]*)\""),
              (std::vector<std::string>{"https://vimeo.com/12345"}))
        << "only a link to no YouTube video opens elsewhere";
    EXPECT_EQ(r.body.find("ซ่อนไว้"), std::string::npos);

    const auto objects = of_type(structured_data(r.body), "VideoObject");
    ASSERT_EQ(objects.size(), 12u);
    EXPECT_EQ(objects[0].value("name", ""), "ดูบนยูทูบ");
    EXPECT_EQ(objects[0].value("embedUrl", ""), "https://www.youtube.com/embed/w4tch");
    EXPECT_EQ(objects[0].value("contentUrl", ""), "https://www.youtube.com/watch?v=w4tch&t=42s");
    EXPECT_EQ(objects[0].value("thumbnailUrl", ""), "https://img.youtube.com/vi/w4tch/maxresdefault.jpg");
    // A date without a time counts as midnight, written with the +07:00 offset.
    EXPECT_EQ(objects[0].value("uploadDate", ""), "2026-12-01T00:00:00+07:00");
    EXPECT_EQ(objects[1].value("name", ""), "วิมีโอ \"ทดลองขับ\"");
    EXPECT_EQ(objects[1].value("description", ""), "ขับจริง <ทางไกล>");
    EXPECT_FALSE(objects[1].contains("embedUrl")) << "no YouTube video, nothing to embed";
    EXPECT_FALSE(objects[1].contains("uploadDate"));
    EXPECT_EQ(objects[1].value("thumbnailUrl", ""), kOrigin + "/images/page4.jpg");
    // The objects include review 12 at index 1 but the video ids do not, so the indexes differ by
    // one from here on: objects[2] belongs to videos[1], which is "v11".
    for (std::size_t i = 2; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i].value("embedUrl", ""), "https://www.youtube.com/embed/" + videos[i - 1]);
        EXPECT_EQ(objects[i].value("uploadDate", ""), "2026-11-20T18:00:00+07:00");
    }

    Reply second = s.get("/reviews?page=2");
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(captures(second.body, "data-yt-id=\"([^\"]*)\""), (std::vector<std::string>{"page2vid"}));
    const auto on_second = of_type(structured_data(second.body), "VideoObject");
    ASSERT_EQ(on_second.size(), 1u);
    EXPECT_EQ(on_second[0].value("name", ""), "หน้าสอง");
}

}  // namespace
