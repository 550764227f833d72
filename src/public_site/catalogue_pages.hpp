// The public catalogue pages' data: the models the site shows, sorted into category groups
// (product type for fuel motorcycles, price band for electric ones).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "web/app.hpp"
#include "catalogue/catalogue.hpp"
#include "rendering/providers.hpp"

namespace public_site {

// The public site shows a model only when its model status and its family status are both
// exactly "O"; a model or family without a settings row has an empty status.
bool is_shown(const catalogue::MotorcycleFuel& model);

using CatalogueFetch = sql::Result<catalogue::CatalogueResult> (*)(sql::Pool&);

// One of the four public catalogue pages.
struct CataloguePage {
    std::string_view page;   // "product_motorcycle"
    std::string_view title;  // "รถจักรยานยนต์ใหม่", as the page names itself
    CatalogueFetch fetch;
    bool electric;           // electric pages list models by price band
    bool used;               // used models (product kind "R"), else new ones ("N")
};

// The four pages, and the one of a name (or null).
std::span<const CataloguePage> catalogue_pages();
const CataloguePage* catalogue_page(std::string_view page);

// True when the page lists the model: shown, and on an electric page priced above 0.
bool is_on_page(const catalogue::MotorcycleFuel& model, const CataloguePage& page);

// The models a page lists, in the catalogue query's order, each model once (its first row)
// with its page's address in ModelPage.
std::vector<catalogue::MotorcycleFuel> listed_models(const CataloguePage& page, const std::vector<catalogue::MotorcycleFuel>& rows);

// The address of a model's own page below a catalogue page:
// "/product_motorcycle/HON/AFS110KDF%20TH", the brand code and the technical name each as
// one path segment.
std::string model_page_path(std::string_view page, const catalogue::MotorcycleFuel& model);

// The category key of a shown fuel model by its product type code, trimmed of white space
// and compared case-sensitively; unknown and empty codes give "GroupOthers".
std::string_view fuel_category_key(std::string_view ptNo);

// The price band key of an electric model ("GroupOne" up to 20000 ... "GroupFour" above
// 40000), or nothing for a price of 0 or less.
std::optional<std::string_view> ev_price_band_key(double price);

// Models in stock first, then the lower price.
bool stock_order(const catalogue::MotorcycleFuel& x, const catalogue::MotorcycleFuel& y);
// Models in stock first, then brand name in byte order, then the lower price.
bool family_order(const catalogue::MotorcycleFuel& x, const catalogue::MotorcycleFuel& y);

// Family groups keyed by the trimmed family name alone ("อื่นๆ" when it is empty), in the
// order of first appearance; each takes the brand name and logo of its first model and
// holds its models in family order.
std::vector<catalogue::FamilyGroup> group_by_family(const std::vector<catalogue::MotorcycleFuel>& models);

// Which families a fuel page's answer carries: the page with its first families (and
// "More" true when others follow), the rest of them ("?part=rest", fetched by the page's
// script), or every one ("?part=all", the address for browsers without scripts).
enum class CataloguePart { first, rest, all };
// The part a query value asks for; any other value asks for the page.
CataloguePart catalogue_part(std::string_view asked);

// The providers of "product_motorcycle", "product_used_motorcycle", "product_ev" and
// "product_used_ev". Unavailable when the catalogue query fails (the page answers 503).
// The category keys of a fuel page always hold every family; "Sent"
// holds, under the same keys, the families of the part asked for, and "Part" its name.
rendering::PageResult fuel_catalogue_data(const web::App& app, std::string_view page,
                                        CataloguePart part = CataloguePart::first);
rendering::PageResult ev_catalogue_data(const web::App& app, std::string_view page);

// Registers the four providers under their page names.
void add_catalogue_page_providers(rendering::Providers& providers);

}  // namespace public_site
