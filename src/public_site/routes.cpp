// Registration of the public site's page-data providers.
#include "public_site/routes.hpp"

#include "public_site/branches.hpp"
#include "public_site/content_pages.hpp"
#include "public_site/home_page.hpp"

namespace public_site {

void add_page_providers(rendering::Providers& providers) {
    add_content_pages(providers);  // "/news", "/news/12", "/promotions", "/promotions/7", "/reviews"
    providers.add("branches", branches_page);
    providers.add("index", home_page);
}

}  // namespace public_site
