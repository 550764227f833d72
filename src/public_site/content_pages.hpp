// The public pages of what staff publish: a page per news item ("/news/12") and per
// promotion ("/promotions/7"), and lists of news, promotions and video reviews, 12 to a
// page, newest first ("/news?page=2"). Visible as on the home page; an entry that is not
// (closed, deleted, unknown) gets the site's 404 page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reflect/record.hpp"
#include "rendering/page.hpp"
#include "sql/error.hpp"
#include "sql/pool.hpp"

namespace public_site {

inline constexpr std::size_t kEntriesPerPage = 12;

// A picture and the text under it; either may be empty.
struct ArticlePart {
    std::string Image;
    std::string Text;
};
TARVO_RECORD(ArticlePart, Image, Text)

// A news item or a promotion. Date and Time are the Thai forms ("14 ธันวาคม 2569",
// "14:05"); Published and Modified the ISO forms for search engines
// ("2026-12-14T14:05:00+07:00": the dealer's clock is Thailand's); Images every picture
// in order; Parts the four picture-and-text pairs with the empty ones left out.
struct Article {
    std::int64_t Id = 0;
    std::string Path;
    std::string Title;
    std::string Summary;
    std::string Image;
    std::string Date;
    std::string Time;
    std::string Type;
    std::string Published;
    std::string Modified;
    std::vector<std::string> Images;
    std::vector<ArticlePart> Parts;
};
TARVO_RECORD(Article, Id, Path, Title, Summary, Image, Date, Time, Type, Published, Modified, Images, Parts)

// A shown video review, for the list and its structured data.
struct VideoReview {
    std::int64_t Id = 0;
    std::string Title;
    std::string Detail;
    std::string Url;
    std::string VideoId;   // empty when the link is no YouTube video
    std::string Picture;   // YouTube's preview, or the site's own picture
    std::string Date;      // Thai form
    std::string Uploaded;  // ISO form
    std::string Type;
};
TARVO_RECORD(VideoReview, Id, Title, Detail, Url, VideoId, Picture, Date, Uploaded, Type)

// Where a list page is among its pages; Previous and Next are 0 where there is none.
struct Paging {
    std::int64_t Page = 1;
    std::int64_t Pages = 1;
    std::int64_t Previous = 0;
    std::int64_t Next = 0;
    std::int64_t Total = 0;
};
TARVO_RECORD(Paging, Page, Pages, Previous, Next, Total)

// Which part of a list a page shows: the page asked for ("2"), kept within the pages
// there are (anything that is no page number shows the first).
Paging page_of(std::string_view asked, std::size_t total);

sql::Result<std::vector<Article>> all_news(sql::Pool& pool);
sql::Result<std::vector<Article>> all_promotions(sql::Pool& pool);

// "/news", "/promotions" and "/reviews": "Items", the page's part of the list the request's
// "page" asks for, and "Paging"; unavailable when the list cannot be read.
rendering::PageResult news_list(const rendering::PageCall& call);
rendering::PageResult promotion_list(const rendering::PageCall& call);
rendering::PageResult review_list(const rendering::PageCall& call);

// "/news/<id>" and "/promotions/<id>": "Article", the visible entry; the site's 404 page
// for an id that is none or an entry not shown; unavailable when it cannot be read.
rendering::PageResult news_item(const rendering::PageCall& call);
rendering::PageResult promotion_item(const rendering::PageCall& call);

}  // namespace public_site
