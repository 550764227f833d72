// The public site's routes and page-data providers.
#pragma once

#include "web/app.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace public_site {

// Registers the providers of the catalogue pages.
void add_page_providers(rendering::Providers& providers);

}  // namespace public_site
