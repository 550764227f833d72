// The public site's routes and page-data providers.
#pragma once

#include "web/app.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace public_site {

// Registers the providers of the home page, the catalogue pages and the branches page.
void add_page_providers(rendering::Providers& providers);

// "/api/branches".
http::Handler branches_api(const web::App& app);
// "/robots.txt" and "/sitemap.xml".
http::Handler robots_txt(const web::App& app);
http::Handler sitemap_xml(const web::App& app);

}  // namespace public_site
