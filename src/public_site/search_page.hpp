// The public search page, "/search?q=…": the catalogue's models whose names, family, type
// or brand (in Thai or Latin letters) hold every word the visitor typed.
#pragma once

#include <functional>

#include "rendering/page.hpp"

namespace public_site {

// What tests watch of the search's index: `asked` runs on a search's thread when it finds
// the index stale and asks for the next one, `making` on the thread that makes an index,
// before it reads the catalogue.
struct IndexProbes {
    std::function<void()> asked = {};
    std::function<void()> making = {};
};

// The data of the search page, with an index of its own of the listed models. The index is
// made on the first search and again once staff changed the catalogue (catalogue::changes)
// or a minute has passed, so changes in the ERP (prices, stock) reach it too. A new index is
// made beside the one in use, which answers the searches until the new one is ready; a
// search before any catalogue could be read is unavailable. The route table shows the page
// at "/search" only ("/search.html" answers 404).
rendering::PageProvider search_page(IndexProbes probes = {});

}  // namespace public_site
