// The public search page, "/search?q=…": the catalogue's models whose names, family, type
// or brand (in Thai or Latin letters) hold every word the visitor typed.
#pragma once

#include "rendering/providers.hpp"

namespace public_site {

// Registers the provider of "search". Its index of the listed models is built on the first
// search and again once the catalogue changed (catalogueChanged) or a minute has passed,
// so changes in the ERP (prices, stock) reach it too; a search before any catalogue could be
// read is unavailable. The page is shown at "/search" only ("/search.html" answers 404).
void add_search_page(rendering::Providers& providers);

// Tells the search that staff changed what the catalogue shows (visibility, type, picture).
void catalogueChanged();

}  // namespace public_site
