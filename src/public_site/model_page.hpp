// The public page of one model, below the catalogue page that lists it:
// "/product_motorcycle/HON/AFS110KDF%20TH" (brand code, then technical name).
#pragma once

#include <string_view>

#include "rendering/page.hpp"

namespace public_site {

// The data of the model page at call.rest ("HON/AFS110KDF TH", decoded) below the catalogue
// page of that name; not found when that page does not list such a model (hidden or
// unknown, or no such catalogue page), unavailable when the catalogue could not be read.
rendering::PageResult model_page_data(const rendering::PageCall& call, std::string_view page);

// The model pages below the four catalogue pages, as the route table declares them.
rendering::PageResult new_fuel_model(const rendering::PageCall& call);   // "/product_motorcycle/…"
rendering::PageResult used_fuel_model(const rendering::PageCall& call);  // "/product_used_motorcycle/…"
rendering::PageResult new_ev_model(const rendering::PageCall& call);     // "/product_ev/…"
rendering::PageResult used_ev_model(const rendering::PageCall& call);    // "/product_used_ev/…"

}  // namespace public_site
