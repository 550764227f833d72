// "/api/product_review/toggle-status": shows ("O") or hides ("C") a review on the home
// page. Every reply, refusals included, is an outcome object.
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

void toggle_review(const web::Call& call, const web::ToggleRequest& toggle) {
    web::toggle_publication(call, toggle, sql_text::kReviewStatus, "product review");
}

}  // namespace reviews
