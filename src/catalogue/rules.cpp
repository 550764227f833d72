// The public site's rules over the catalogue's rows: visibility, categories, price bands,
// orders and family groups.
#include "catalogue/rules.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "text/text.hpp"

namespace catalogue {
namespace {

// The family group of models whose family name is empty or blank.
constexpr std::string_view kOtherFamily = "อื่นๆ";
// Compared exactly, with no trimming or case folding: "o" or "O " leaves a model hidden.
constexpr std::string_view kShownStatus = "O";

struct CategoryCode {
    std::string_view pt_no;
    std::string_view key;
};
constexpr CategoryCode kFuelCategoryCodes[] = {
    {"A", "GroupAutomatic"}, {"F", "GroupFamily"}, {"S", "GroupSport"},
    {"MN-S", "GroupMiniSport"}, {"SM-S", "GroupSemiSport"},
};
constexpr std::string_view kOtherCategory = "GroupOthers";

struct PriceBand {
    double up_to;  // inclusive upper bound; the band starts above the previous one's
    std::string_view key;
};
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
// Bounds must stay ascending, because the lookup takes the first band whose bound is not below the
// price.
constexpr std::array<PriceBand, 4> kEvPriceBands = {{
    {20000, "GroupOne"}, {30000, "GroupTwo"}, {40000, "GroupThree"}, {kNoLimit, "GroupFour"},
}};
static_assert(kEvPriceBands[0].key == kEvPriceBandKeys[0] && kEvPriceBands[3].key == kEvPriceBandKeys[3]);

// A count of zero or below is out of stock.
bool in_stock(const MotorcycleFuel& m) { return m.Count > 0; }

}  // namespace

bool is_shown(const MotorcycleFuel& model) {
    return model.PdStatus == kShownStatus && model.FmlStatus == kShownStatus;
}

bool is_listed(const MotorcycleFuel& model, Variant variant) {
    // The price matters only for electric models: for fuel the `||` stops before the band lookup.
    return is_shown(model) && (variant == Variant::fuel || ev_price_band_key(model.Price));
}

std::string_view fuel_category_key(std::string_view pt_no) {
    std::string_view code = text::trim_space(pt_no);
    for (const CategoryCode& c : kFuelCategoryCodes) {
        if (c.pt_no == code) return c.key;
    }
    return kOtherCategory;
}

std::optional<std::string_view> ev_price_band_key(double price) {
    // Written as a negation so that NaN, which compares false with everything, is turned away
    // along with zero and negative prices.
    if (!(price > 0)) return std::nullopt;
    for (const PriceBand& band : kEvPriceBands) {
        // 20000 gives "GroupOne", 20000.5 fails the first bound and gives "GroupTwo", and 40001
        // reaches the infinite bound of "GroupFour".
        if (price <= band.up_to) return band.key;
    }
    return std::nullopt;
}

// Equal stock state and equal price give false both ways, as the standard sorts require of a
// comparator.
bool stock_order(const MotorcycleFuel& x, const MotorcycleFuel& y) {
    if (in_stock(x) != in_stock(y)) return in_stock(x);
    return x.Price < y.Price;
}

bool family_order(const MotorcycleFuel& x, const MotorcycleFuel& y) {
    if (in_stock(x) != in_stock(y)) return in_stock(x);
    if (x.BrandName != y.BrandName) return x.BrandName < y.BrandName;  // std::string compares bytes unsigned
    return x.Price < y.Price;
}

std::vector<FamilyGroup> group_by_family(const std::vector<MotorcycleFuel>& models) {
    std::vector<FamilyGroup> groups;
    // Maps a family name to its index in `groups`; an index stays valid when the vector
    // reallocates, a pointer would not. `std::less<>` lets `find` take a string_view without
    // building a string.
    std::map<std::string, std::size_t, std::less<>> place_of;
    for (const MotorcycleFuel& m : models) {
        std::string_view name = text::trim_space(m.ModelFName);
        // Blank names therefore share one group with models whose family is literally named
        // "อื่นๆ".
        if (name.empty()) name = kOtherFamily;
        auto found = place_of.find(name);
        if (found == place_of.end()) {
            // The size before the push_back below is the index the new group will get.
            found = place_of.emplace(std::string(name), groups.size()).first;
            FamilyGroup group;
            group.FamilyName = std::string(name);
            // Brand is not part of the key, so later models of another brand join the group
            // without changing its brand or logo.
            group.BrandName = m.BrandName;
            group.BrandLogo = m.BrandLogo;
            groups.push_back(std::move(group));
        }
        FamilyGroup& group = groups[found->second];
        group.Motorcycles.push_back(m);
        ++group.TotalCount;
    }
    for (FamilyGroup& group : groups) {
        // Sorted only after the grouping loop, since the brand and logo come from the first model
        // in input order. Stable, so models that tie on stock, brand and price keep that order.
        std::stable_sort(group.Motorcycles.begin(), group.Motorcycles.end(), family_order);
    }
    return groups;
}

}  // namespace catalogue
