// The home page: the latest news, video reviews and promotions.
#pragma once

#include <optional>
#include <string_view>

#include "web/app.hpp"
#include "rendering/providers.hpp"

namespace public_site {

// Page data of "index": "NewsList", "VideoReviews" and "PromoList" (each possibly empty);
// unavailable when one of their queries fails.
rendering::PageResult home_page(const web::App& app, std::string_view page);

}  // namespace public_site
