// Catalogue administration's entry points for the route table.
#pragma once

#include "rendering/providers.hpp"

namespace catalogue_admin {

// Registers the providers of the back-office catalogue pages.
void add_page_providers(rendering::Providers& providers);

}  // namespace catalogue_admin
