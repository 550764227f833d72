// The back-office review list: every review with its author and type, and the types for
// the editing form.
#include <vector>

#include "log/log.hpp"
#include "promotions/news_type.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/product_review.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"
#include "sql/pool.hpp"
#include "templates/to_value.hpp"

namespace reviews {

namespace {

// One row of the list query.
struct ReviewRow {
    std::int64_t PR_ID = 0;
    std::string PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, US_NAME;
    std::optional<sql::DateTime> PR_DATE, PR_TIME;
    std::string PR_TYPE, US_NAMEEDIT, FNAME, PNT_TYPENAME;
};
TARVO_RECORD(ReviewRow, PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, US_NAME, PR_DATE, PR_TIME, PR_TYPE, US_NAMEEDIT,
             FNAME, PNT_TYPENAME)

ProductReview shown(const ReviewRow& row) {
    ProductReview review;
    review.PR_ID = row.PR_ID;
    review.PR_NAME = row.PR_NAME;
    review.PR_DETAIL = row.PR_DETAIL;
    review.PR_URL = row.PR_URL;
    review.PR_STATUS = row.PR_STATUS;
    review.US_NAME = row.US_NAME;
    review.PR_DATE = rendering::thai_long_date(row.PR_DATE);
    review.PR_TIME = rendering::thai_short_clock_time(row.PR_TIME);
    review.PR_TYPE = row.PR_TYPE;
    review.US_NAMEEDIT = row.US_NAMEEDIT;
    review.FNAME = row.FNAME;
    review.PNT_TYPENAME = row.PNT_TYPENAME;
    return review;
}

}  // namespace

rendering::PageResult review_list(const rendering::PageCall& call) {
    logging::debug("Fetching product review data for main_product_review page...");
    // The type choice of the form is a convenience: without it the list still shows.
    std::vector<promotions::NewsType> news_types;
    if (auto types = promotions::fetch_news_types(*call.app.db); types.ok()) {
        news_types = std::move(types.value());
    } else {
        logging::out("❌ Error querying news types for main_product_review page: {}", types.error());
    }

    auto rows = call.app.db->query(sql_text::kReviewList);
    if (!rows.ok()) {
        logging::out("❌ Error querying product reviews: {}", rows.error());
        return rendering::PageResult::cannot_read();
    }
    std::vector<ProductReview> reviews;
    for (const ReviewRow& row : sql::read_all<ReviewRow>(rows.value())) reviews.push_back(shown(row));
    logging::debug("✅ Found {} product reviews", reviews.size());
    return rendering::PageData{
        {"ProductReviews", tmpl::to_value(reviews)},
        {"NewsTypes", tmpl::to_value(news_types)},
    };
}

}  // namespace reviews
