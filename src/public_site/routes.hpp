// The public site's entry points for the route table: its page-data providers.
#pragma once

#include "rendering/providers.hpp"

namespace public_site {

// Registers the providers of the public pages (the four catalogue pages).
void add_page_providers(rendering::Providers& providers);

}  // namespace public_site
