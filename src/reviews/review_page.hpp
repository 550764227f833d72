// The back-office review list: every review with its author and type, and the types for
// the editing form.
#pragma once

#include <optional>
#include <string_view>

#include "web/app.hpp"
#include "rendering/providers.hpp"

namespace reviews {

// Page data of "backend_setting/main_product_review": "ProductReviews", newest first, and
// "NewsTypes"; unavailable when the review query fails.
rendering::PageResult review_page(const web::App& app, std::string_view page);

}  // namespace reviews
