// What the site tells search engines, beside the site's own pages.
#pragma once

#include "web/call.hpp"

namespace public_site {

// "/robots.txt" (GET): the back office and the API stay out; where the sitemap is.
void robots_txt(const web::Call& call);
// "/sitemap.xml" (GET): every public page and model page, news item and promotion; 503
// with Retry-After while a list of them cannot be read.
void sitemap_xml(const web::Call& call);

}  // namespace public_site
