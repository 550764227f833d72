// The public page of one model, below the catalogue page that lists it:
// "/product_motorcycle/HON/AFS110KDF%20TH" (brand code, then technical name).
#pragma once

#include <optional>
#include <string_view>

#include "web/app.hpp"
#include "rendering/providers.hpp"

namespace public_site {

// The data of the model page at rest ("HON/AFS110KDF TH", decoded) below a catalogue page;
// not found when that page does not list such a model (hidden or unknown), unavailable when
// the catalogue could not be read.
rendering::MemberPage model_page_data(const web::App& app, std::string_view page, std::string_view rest);

// Registers the model pages below the four catalogue pages, shown by "model.html".
void add_model_pages(rendering::Providers& providers);

}  // namespace public_site
