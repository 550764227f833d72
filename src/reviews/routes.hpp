// The product reviews' actions and page, as the route table declares them.
#pragma once

#include <cstdint>

#include "reflect/record.hpp"
#include "rendering/page.hpp"
#include "web/call.hpp"
#include "web/input.hpp"
#include "web/publication_toggle.hpp"

namespace reviews {

// "/api/product_review/save" (form): adds a review written by the session's user.
void save_review(const web::Call& call, const web::FormInput& form);
// "/api/product_review/update" (form): changes a review's texts, type and status.
void update_review(const web::Call& call, const web::FormInput& form);

// "/api/product_review/delete" (JSON {"id"}): removes one review.
struct DeleteRequest {
    std::int64_t id = 0;
};
TARVO_RECORD(DeleteRequest, id)
void delete_review(const web::Call& call, const DeleteRequest& request);

// "/api/product_review/toggle-status" (JSON {"id", "status"}): shows or hides a review.
void toggle_review(const web::Call& call, const web::ToggleRequest& toggle);

// "backend_setting/main_product_review": "ProductReviews", newest first, and "NewsTypes";
// unavailable when the review query fails.
rendering::PageResult review_list(const rendering::PageCall& call);

}  // namespace reviews
