// The product review endpoints and the provider of the back-office review list, for the
// route table.
#pragma once

#include "web/app.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace reviews {

// "/api/product_review/save": adds a review written by the session's user.
http::Handler review_save(const web::App& app);
// "/api/product_review/delete": removes one review.
http::Handler review_delete(const web::App& app);
// "/api/product_review/update": changes a review's texts, type and status.
http::Handler review_update(const web::App& app);
// "/api/product_review/toggle-status": shows or hides a review.
http::Handler review_toggle_status(const web::App& app);

// The provider of "backend_setting/main_product_review".
void add_page_providers(rendering::Providers& providers);

}  // namespace reviews
