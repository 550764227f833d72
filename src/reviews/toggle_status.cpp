// "/api/product_review/toggle-status": shows ("O") or hides ("C") a review on the home
// page. Every reply, refusals included, is an outcome object.
#include "web/publication_toggle.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

http::Handler review_toggle_status(const web::App& app) {
    return web::publication_toggle(app, sql_text::kReviewStatus, "product review");
}

}  // namespace reviews
