#include "reviews/review_page.hpp"

#include <vector>

#include "log/log.hpp"
#include "promotions/news_type.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/product_review.hpp"
#include "reviews/reviews_sql.hpp"
#include "sql/pool.hpp"
#include "templates/to_value.hpp"

namespace reviews {

namespace {

// One row of the list query; nothing when the row cannot be read.
std::optional<ProductReview> read_review(const sql::Row& row) {
    sql::RowReader r(row);
    ProductReview review;
    review.PR_ID = r.integer();
    review.PR_NAME = r.text();
    review.PR_DETAIL = r.text();
    review.PR_URL = r.text();
    review.PR_STATUS = r.text();
    review.US_NAME = r.text();
    review.PR_DATE = rendering::thai_long_date(r.datetime());
    review.PR_TIME = rendering::thai_short_clock_time(r.datetime());
    review.PR_TYPE = r.text();
    review.US_NAMEEDIT = r.text();
    review.FNAME = r.text();
    review.PNT_TYPENAME = r.text();
    if (!r.ok()) return std::nullopt;
    return review;
}

}  // namespace

rendering::PageResult review_page(const web::App& app, std::string_view) {
    logging::out("Fetching product review data for main_product_review page...");
    // The type choice of the form is a convenience: without it the list still shows.
    std::vector<promotions::NewsType> news_types;
    if (auto types = promotions::fetch_news_types(*app.db); types.ok()) {
        news_types = std::move(types.value());
    } else {
        logging::out("❌ Error querying news types for main_product_review page: {}", types.error());
    }

    auto rows = app.db->query(sql_text::kReviewList);
    if (!rows.ok()) {
        logging::out("❌ Error querying product reviews: {}", rows.error());
        return rendering::PageResult::cannot_read();
    }
    std::vector<ProductReview> reviews;
    for (const sql::Row& row : rows.value()) {
        if (auto review = read_review(row)) reviews.push_back(std::move(*review));
    }
    logging::out("✅ Found {} product reviews", reviews.size());
    return rendering::PageData{
        {"ProductReviews", tmpl::to_value(reviews)},
        {"NewsTypes", tmpl::to_value(news_types)},
    };
}

}  // namespace reviews
