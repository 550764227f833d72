// Registration of catalogue administration's page-data providers.
#include "catalogue_admin/routes.hpp"

#include "catalogue_admin/catalogue_admin_pages.hpp"

namespace catalogue_admin {

void add_page_providers(rendering::Providers& providers) {
    add_catalogue_page_providers(providers);
}

}  // namespace catalogue_admin
