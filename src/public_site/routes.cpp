// Registration of the public site's page-data providers.
#include "public_site/routes.hpp"

#include "public_site/catalogue_pages.hpp"
#include "public_site/model_page.hpp"
#include "public_site/search_page.hpp"

namespace public_site {

void add_page_providers(rendering::Providers& providers) {
    add_catalogue_page_providers(providers);
    add_model_pages(providers);  // "/product_motorcycle/HON/AFS110KDF%20TH" and the like
    add_search_page(providers);  // "/search?q=…"
}

}  // namespace public_site
