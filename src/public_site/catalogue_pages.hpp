// The four public catalogue pages ("/product_motorcycle" and the like): the models the site
// shows, sorted into category groups (product type for fuel motorcycles, price band for
// electric ones) by the catalogue's rules (catalogue/rules.hpp), and their models' addresses.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "rendering/page.hpp"

namespace public_site {

// One of the four public catalogue pages.
struct CataloguePage {
    std::string_view page;   // "product_motorcycle"
    std::string_view title;  // "รถจักรยานยนต์ใหม่", as the page names itself
    catalogue::Listing listing;

    bool electric() const { return listing.variant == catalogue::Variant::electric; }
    // The page's models alone: what the model pages, the search and the sitemap read.
    sql::Result<catalogue::CatalogueResult> fetch(sql::Pool& db) const;
};

// The four pages, and the one of a name (or null).
std::span<const CataloguePage> catalogue_pages();
const CataloguePage* catalogue_page(std::string_view page);

// The models a page lists, in the catalogue query's order, each model once (its first row)
// with its page's address in ModelPage.
std::vector<catalogue::MotorcycleFuel> listed_models(const CataloguePage& page,
                                                     const std::vector<catalogue::MotorcycleFuel>& rows);

// The address of a model's own page below a catalogue page:
// "/product_motorcycle/HON/AFS110KDF%20TH", the brand code and the technical name each as
// one path segment.
std::string model_page_path(std::string_view page, const catalogue::MotorcycleFuel& model);

// Which families a fuel page's answer carries: the page with its first families (and
// "More" true when others follow), the rest of them ("?part=rest", fetched by the page's
// script), or every one ("?part=all", the address for browsers without scripts).
enum class CataloguePart { first, rest, all };
// The part a query value asks for; any other value asks for the page.
CataloguePart catalogue_part(std::string_view asked);

// The data of a catalogue page: unavailable when the catalogue query fails (503). A fuel
// page's category keys always hold every family; "Sent" holds, under the same keys, the
// families of the part its "?part=" asks for, and "Part" its name. An electric page has its
// price bands and "Brands", the electric brand list.
rendering::PageResult catalogue_page_data(const rendering::PageCall& call, const CataloguePage& page);

// The four pages, as the route table declares them.
rendering::PageResult new_fuel_catalogue(const rendering::PageCall& call);   // "/product_motorcycle"
rendering::PageResult used_fuel_catalogue(const rendering::PageCall& call);  // "/product_used_motorcycle"
rendering::PageResult new_ev_catalogue(const rendering::PageCall& call);     // "/product_ev"
rendering::PageResult used_ev_catalogue(const rendering::PageCall& call);    // "/product_used_ev"

}  // namespace public_site
