// The public search page, "/search?q=…": the catalogue's models whose names, family, type
// or brand (in Thai or Latin letters) hold every word the visitor typed.
#pragma once

#include <functional>

#include "rendering/providers.hpp"

namespace public_site {

// What tests watch of the search's index: `asked` runs on a search's thread when it finds
// the index stale and asks for the next one, `making` on the thread that makes an index,
// before it reads the catalogue.
struct IndexProbes {
    std::function<void()> asked;
    std::function<void()> making;
};

// Registers the provider of "search". Its index of the listed models is made on the first
// search and again once the catalogue changed (catalogue_changed) or a minute has passed,
// so changes in the ERP (prices, stock) reach it too. A new index is made beside the one
// in use, which answers the searches until the new one is ready; a search before any
// catalogue could be read is unavailable. The page is shown at "/search" only
// ("/search.html" answers 404).
void add_search_page(rendering::Providers& providers, IndexProbes probes = {});

// Tells the search that staff changed what the catalogue shows (visibility, type, picture).
void catalogue_changed();

}  // namespace public_site
