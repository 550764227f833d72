// The home page: the latest news, video reviews and promotions.
#pragma once

#include "rendering/page.hpp"

namespace public_site {

// "/": "NewsList", "VideoReviews" and "PromoList" (each possibly empty); unavailable when
// one of their queries fails.
rendering::PageResult home_page(const rendering::PageCall& call);

}  // namespace public_site
