#include "public_site/home_page.hpp"

#include <vector>

#include "log/log.hpp"
#include "promotions/promotion.hpp"
#include "public_site/home_page_sql.hpp"
#include "public_site/youtube.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/product_review.hpp"
#include "sql/pool.hpp"
#include "templates/to_value.hpp"

namespace public_site {

namespace {

using promotions::Promotion;
using reviews::ProductReview;

std::optional<Promotion> read_news(const sql::Row& row) {
    sql::RowReader r(row);
    Promotion news;
    news.PN_ID = r.integer();
    news.PN_NAME = r.text();
    news.PN_DETAIL = r.text();
    news.PN_IMG_1 = r.text();
    news.PN_DATE = rendering::thai_long_date(r.datetime());
    news.PN_TIME = rendering::plain_clock_time(r.datetime());
    news.PNT_TYPENAME = r.text();
    r.skip();  // the stored edit date; the page shows the entry's own date in its place
    news.PN_DATEEDIT = news.PN_DATE;
    if (!r.ok()) return std::nullopt;
    return news;
}

std::optional<ProductReview> read_video_review(const sql::Row& row) {
    sql::RowReader r(row);
    ProductReview review;
    review.PR_ID = r.integer();
    review.PR_NAME = r.text();
    review.PR_DETAIL = r.text();
    review.PR_URL = r.text();
    review.PR_STATUS = r.text();
    r.datetime();  // date and time are read, not shown
    r.datetime();
    review.PNT_TYPENAME = r.text();
    if (!r.ok()) return std::nullopt;
    review.PR_YT_ID = extract_youtube_id(review.PR_URL);
    review.PR_IMG = review_picture(review.PR_YT_ID);
    return review;
}

std::optional<Promotion> read_promotion(const sql::Row& row) {
    sql::RowReader r(row);
    Promotion promotion;
    promotion.PN_ID = r.integer();
    promotion.PN_NAME = r.text();
    promotion.PN_IMG_1 = r.text();
    promotion.PN_STATUS = r.text();
    if (!r.ok()) return std::nullopt;
    return promotion;
}

// The readable rows of a query; nothing, after logging why, when the query fails.
template <class T>
std::optional<std::vector<T>> read_list(const sql::Result<sql::Rows>& rows, std::optional<T> (*read)(const sql::Row&),
                                        std::string_view what) {
    if (!rows.ok()) {
        logging::out("❌ Error querying {} for index: {}", what, rows.error());
        return std::nullopt;
    }
    std::vector<T> list;
    for (const sql::Row& row : rows.value()) {
        if (auto item = read(row)) list.push_back(std::move(*item));
    }
    return list;
}

}  // namespace

rendering::PageResult home_page(const web::App& app, std::string_view) {
    logging::out("Fetching news for index page...");
    // The three lists are the page itself: without one of them it waits for the database.
    auto news = read_list(app.db->query(sql_text::kLatestNews), read_news, "news");
    if (!news) return rendering::PageResult::cannot_read();
    auto videos = read_list(app.db->query(sql_text::kLatestVideoReviews), read_video_review, "video reviews");
    if (!videos) return rendering::PageResult::cannot_read();
    if (app.video_thumbnail)
        for (const ProductReview& video : *videos) app.video_thumbnail(video.PR_YT_ID);
    auto promos = read_list(app.db->query(sql_text::kLatestPromotions), read_promotion, "promotions");
    if (!promos) return rendering::PageResult::cannot_read();

    logging::out("✅ Found {} news items and {} promotions for index", news->size(), promos->size());
    return rendering::PageData{
        {"NewsList", tmpl::to_value(*news)},
        {"VideoReviews", tmpl::to_value(*videos)},
        {"PromoList", tmpl::to_value(*promos)},
    };
}

}  // namespace public_site
