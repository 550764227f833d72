// What the public site makes of the catalogue's rows: which models it shows, the category
// of a fuel model and the price band of an electric one, the orders of the lists and the
// family groups of the fuel pages. The public pages, the dashboard's counts and the search
// all follow these rules.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.hpp"

namespace catalogue {

// The public site shows a model only when its model status and its family status are both
// exactly "O"; a model or family without a settings row has an empty status.
bool is_shown(const MotorcycleFuel& model);

// True when a public page of the variant lists the model: shown, and an electric model
// only with a price band (a price above 0).
bool is_listed(const MotorcycleFuel& model, Variant variant);

// Every category key of a fuel page, each present on the page even when empty.
inline constexpr std::array<std::string_view, 6> kFuelCategoryKeys = {
    "GroupFamily", "GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers",
};
// The category key of a shown fuel model by its product type code, trimmed of white space
// and compared case-sensitively; unknown and empty codes give "GroupOthers".
std::string_view fuel_category_key(std::string_view pt_no);

// Every price band key of an electric page, lowest first, each present even when empty.
inline constexpr std::array<std::string_view, 4> kEvPriceBandKeys = {"GroupOne", "GroupTwo", "GroupThree",
                                                                     "GroupFour"};
// The price band key of an electric model ("GroupOne" up to 20000 ... "GroupFour" above
// 40000), or nothing for a price of 0 or less.
std::optional<std::string_view> ev_price_band_key(double price);

// Models in stock first, then the lower price.
bool stock_order(const MotorcycleFuel& x, const MotorcycleFuel& y);
// Models in stock first, then brand name in byte order, then the lower price.
bool family_order(const MotorcycleFuel& x, const MotorcycleFuel& y);

// Family groups keyed by the trimmed family name alone ("อื่นๆ" when it is empty), in the
// order of first appearance; each takes the brand name and logo of its first model and
// holds its models in family order.
std::vector<FamilyGroup> group_by_family(const std::vector<MotorcycleFuel>& models);

}  // namespace catalogue
