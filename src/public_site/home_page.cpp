// The home page's data: its three lists, their rows read by their columns' names.
#include "public_site/home_page.hpp"

#include <optional>
#include <type_traits>
#include <vector>

#include "log/log.hpp"
#include "promotions/promotion.hpp"
#include "public_site/home_page_sql.hpp"
#include "public_site/youtube.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/product_review.hpp"
#include "sql/pool.hpp"
#include "sql/record.hpp"
#include "templates/to_value.hpp"

namespace public_site {

namespace {

using promotions::Promotion;
using reviews::ProductReview;

// A row of the latest news.
struct NewsRow {
    std::int64_t PN_ID = 0;
    std::string PN_NAME, PN_DETAIL, PN_IMG_1;
    rendering::StoredTime PN_DATE, PN_TIME;
    std::string PNT_TYPENAME;
};
TARVO_RECORD(NewsRow, PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PNT_TYPENAME)

// A row of the latest video reviews: the date and time are read (a row whose own cannot
// be is left out), not shown.
struct VideoRow {
    std::int64_t PR_ID = 0;
    std::string PR_NAME, PR_DETAIL, PR_URL, PR_STATUS;
    rendering::StoredTime PR_DATE, PR_TIME;
    std::string PNT_TYPENAME;
};
TARVO_RECORD(VideoRow, PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_DATE, PR_TIME, PNT_TYPENAME)

Promotion shown(const NewsRow& row) {
    Promotion news;
    news.PN_ID = row.PN_ID;
    news.PN_NAME = row.PN_NAME;
    news.PN_DETAIL = row.PN_DETAIL;
    news.PN_IMG_1 = row.PN_IMG_1;
    news.PN_DATE = rendering::thai_long_date(row.PN_DATE);
    news.PN_TIME = rendering::plain_clock_time(row.PN_TIME);
    news.PNT_TYPENAME = row.PNT_TYPENAME;
    // The page shows the entry's own date in the place of the stored edit date.
    news.PN_DATEEDIT = news.PN_DATE;
    return news;
}

ProductReview shown(const VideoRow& row) {
    ProductReview review;
    review.PR_ID = row.PR_ID;
    review.PR_NAME = row.PR_NAME;
    review.PR_DETAIL = row.PR_DETAIL;
    review.PR_URL = row.PR_URL;
    review.PR_STATUS = row.PR_STATUS;
    review.PNT_TYPENAME = row.PNT_TYPENAME;
    review.PR_YT_ID = extract_youtube_id(review.PR_URL);
    review.PR_IMG = review_picture(review.PR_YT_ID);
    return review;
}

// The readable rows of a query as the page shows them (Shown from Row, or the row itself);
// nothing, after logging why, when the query fails.
template <class Shown, class Row = Shown>
std::optional<std::vector<Shown>> list(sql::Pool& db, const sql::Statement& statement, std::string_view what) {
    auto rows = db.query(statement);
    if (!rows.ok()) {
        logging::out("❌ Error querying {} for index: {}", what, rows.error());
        return std::nullopt;
    }
    if constexpr (std::is_same_v<Shown, Row>) {
        return sql::read_all<Row>(rows.value());
    } else {
        std::vector<Shown> out;
        for (const Row& row : sql::read_all<Row>(rows.value())) out.push_back(shown(row));
        return out;
    }
}

}  // namespace

rendering::PageResult home_page(const rendering::PageCall& call) {
    const web::App& app = call.app;
    logging::debug("Fetching news for index page...");
    // The three lists are the page itself: without one of them it waits for the database.
    auto news = list<Promotion, NewsRow>(*app.db, sql_text::kLatestNews, "news");
    if (!news) return rendering::PageResult::cannot_read();
    auto videos = list<ProductReview, VideoRow>(*app.db, sql_text::kLatestVideoReviews, "video reviews");
    if (!videos) return rendering::PageResult::cannot_read();
    if (app.video_thumbnail)
        for (const ProductReview& video : *videos) app.video_thumbnail(video.PR_YT_ID);
    auto promos = list<Promotion>(*app.db, sql_text::kLatestPromotions, "promotions");
    if (!promos) return rendering::PageResult::cannot_read();

    logging::debug("✅ Found {} news items and {} promotions for index", news->size(), promos->size());
    return rendering::PageData{
        {"NewsList", tmpl::to_value(*news)},
        {"VideoReviews", tmpl::to_value(*videos)},
        {"PromoList", tmpl::to_value(*promos)},
    };
}

}  // namespace public_site
