#include "public_site/routes.hpp"

#include "public_site/branches.hpp"

namespace public_site {

void add_page_providers(rendering::Providers& providers) {
    providers.add("branches", branches_page);
}

}  // namespace public_site
