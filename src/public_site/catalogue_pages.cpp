// The public catalogue pages' data: visibility, categories, price bands and family groups.
#include "public_site/catalogue_pages.hpp"

#include "instalments/routes.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "http/url.hpp"
#include "log/log.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace public_site {
namespace {

// The family group of models whose family name is empty or blank.
constexpr std::string_view kOtherFamily = "อื่นๆ";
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
// Every category key of a fuel page, each present even when empty.
constexpr std::array<std::string_view, 6> kFuelCategories = {
    "GroupFamily", "GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport", kOtherCategory,
};
// The same keys in the order the site's fuel pages show their sections: a page's first
// part is the families at its top.
constexpr std::array<std::string_view, 6> kFuelSectionOrder = {
    "GroupAutomatic", "GroupFamily", "GroupSport", "GroupSemiSport", "GroupMiniSport", kOtherCategory,
};

struct PriceBand {
    double up_to;  // inclusive upper bound; the band starts above the previous one's
    std::string_view key;
};
constexpr double kNoLimit = std::numeric_limits<double>::infinity();
constexpr std::array<PriceBand, 4> kEvPriceBands = {{
    {20000, "GroupOne"}, {30000, "GroupTwo"}, {40000, "GroupThree"}, {kNoLimit, "GroupFour"},
}};

constexpr CataloguePage kPages[] = {
    {"product_motorcycle", "รถจักรยานยนต์ใหม่", catalogue::get_motorcycle_fuel_data, false, false},
    {"product_used_motorcycle", "รถจักรยานยนต์มือสอง", catalogue::get_used_motorcycle_fuel_data, false, true},
    {"product_ev", "รถจักรยานยนต์ไฟฟ้าใหม่", catalogue::get_motorcycle_ev_data, true, false},
    {"product_used_ev", "รถจักรยานยนต์ไฟฟ้ามือสอง", catalogue::get_used_motorcycle_ev_data, true, true},
};

CatalogueFetch fetch_of(std::string_view page, bool electric) {
    const CataloguePage* p = catalogue_page(page);
    return p && p->electric == electric ? p->fetch : nullptr;
}

// The models a page shows, each with the address of its own page and its instalment.
std::vector<catalogue::MotorcycleFuel> with_model_pages(const web::App& app, std::string_view page,
                                             const std::vector<catalogue::MotorcycleFuel>& models) {
    const auto plan = instalments::current_plan(app);
    std::vector<catalogue::MotorcycleFuel> linked = models;
    for (catalogue::MotorcycleFuel& m : linked) {
        if (!is_shown(m)) continue;
        m.ModelPage = model_page_path(page, m);
        m.Monthly = instalments::lowest_monthly(m.Price, plan);
    }
    return linked;
}

// The cards a fuel page carries itself before the families that follow (its rest comes
// with a second request once the page has loaded): a phone's first screens, while the
// page's bytes stay few enough to be read and laid out without holding up the visitor.
constexpr std::size_t kFirstPartCards = 48;

std::string_view part_name(CataloguePart part) {
    switch (part) {
    case CataloguePart::rest: return "rest";
    case CataloguePart::all: return "all";
    case CataloguePart::first: break;
    }
    return "";
}

bool in_stock(const catalogue::MotorcycleFuel& m) { return m.Count > 0; }

// Each shown brand name once, in byte order, as {"BrandName": name} entries.
std::vector<std::map<std::string, std::string>> shown_brands(const std::vector<catalogue::MotorcycleFuel>& models) {
    std::vector<std::string> names;
    for (const catalogue::MotorcycleFuel& m : models) {
        if (is_shown(m) && std::find(names.begin(), names.end(), m.BrandName) == names.end()) {
            names.push_back(m.BrandName);
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<std::map<std::string, std::string>> entries;
    entries.reserve(names.size());
    for (std::string& name : names) entries.push_back({{"BrandName", std::move(name)}});
    return entries;
}

}  // namespace

bool is_shown(const catalogue::MotorcycleFuel& model) {
    return model.PdStatus == kShownStatus && model.FmlStatus == kShownStatus;
}

std::span<const CataloguePage> catalogue_pages() { return kPages; }

const CataloguePage* catalogue_page(std::string_view page) {
    for (const CataloguePage& p : kPages) {
        if (p.page == page) return &p;
    }
    return nullptr;
}

bool is_on_page(const catalogue::MotorcycleFuel& model, const CataloguePage& page) {
    return is_shown(model) && (!page.electric || ev_price_band_key(model.Price));
}

std::vector<catalogue::MotorcycleFuel> listed_models(const CataloguePage& page, const std::vector<catalogue::MotorcycleFuel>& rows) {
    std::vector<catalogue::MotorcycleFuel> listed;
    std::unordered_set<std::string> addresses;
    for (const catalogue::MotorcycleFuel& m : rows) {
        if (!is_on_page(m, page)) continue;
        std::string address = model_page_path(page.page, m);
        if (!addresses.insert(address).second) continue;
        listed.push_back(m);
        listed.back().ModelPage = std::move(address);
    }
    return listed;
}

std::string model_page_path(std::string_view page, const catalogue::MotorcycleFuel& model) {
    return "/" + std::string(page) + "/" + http::encode_component(model.BrandNo) + "/" +
           http::encode_component(model.ProductTechName);
}

std::string_view fuel_category_key(std::string_view ptNo) {
    std::string_view code = text::trim_space(ptNo);
    for (const CategoryCode& c : kFuelCategoryCodes) {
        if (c.pt_no == code) return c.key;
    }
    return kOtherCategory;
}

std::optional<std::string_view> ev_price_band_key(double price) {
    if (!(price > 0)) return std::nullopt;
    for (const PriceBand& band : kEvPriceBands) {
        if (price <= band.up_to) return band.key;
    }
    return std::nullopt;
}

bool stock_order(const catalogue::MotorcycleFuel& x, const catalogue::MotorcycleFuel& y) {
    if (in_stock(x) != in_stock(y)) return in_stock(x);
    return x.Price < y.Price;
}

bool family_order(const catalogue::MotorcycleFuel& x, const catalogue::MotorcycleFuel& y) {
    if (in_stock(x) != in_stock(y)) return in_stock(x);
    if (x.BrandName != y.BrandName) return x.BrandName < y.BrandName;  // std::string compares bytes unsigned
    return x.Price < y.Price;
}

std::vector<catalogue::FamilyGroup> group_by_family(const std::vector<catalogue::MotorcycleFuel>& models) {
    std::vector<catalogue::FamilyGroup> groups;
    std::map<std::string, std::size_t, std::less<>> place_of;
    for (const catalogue::MotorcycleFuel& m : models) {
        std::string_view name = text::trim_space(m.ModelFName);
        if (name.empty()) name = kOtherFamily;
        auto found = place_of.find(name);
        if (found == place_of.end()) {
            found = place_of.emplace(std::string(name), groups.size()).first;
            catalogue::FamilyGroup group;
            group.FamilyName = std::string(name);
            group.BrandName = m.BrandName;
            group.BrandLogo = m.BrandLogo;
            groups.push_back(std::move(group));
        }
        catalogue::FamilyGroup& group = groups[found->second];
        group.Motorcycles.push_back(m);
        ++group.TotalCount;
    }
    for (catalogue::FamilyGroup& group : groups) {
        std::stable_sort(group.Motorcycles.begin(), group.Motorcycles.end(), family_order);
    }
    return groups;
}

rendering::PageResult fuel_catalogue_data(const web::App& app, std::string_view page,
                                                     CataloguePart part) {
    CatalogueFetch fetch = fetch_of(page, false);
    if (fetch == nullptr) return {};
    logging::out("Fetching motorcycle fuel data for {}...", page);
    auto catalogue = fetch(*app.db);
    if (!catalogue.ok()) {
        logging::out("Error fetching motorcycle fuel data: {}", catalogue.error());
        return rendering::PageResult::cannot_read();
    }
    const std::vector<catalogue::MotorcycleFuel> models = with_model_pages(app, page, catalogue.value().Motorcycles);

    std::map<std::string_view, std::vector<catalogue::MotorcycleFuel>> by_category;
    for (std::string_view key : kFuelCategories) by_category[key];
    for (const catalogue::MotorcycleFuel& m : models) {
        if (is_shown(m)) by_category[fuel_category_key(m.PtNo)].push_back(m);
    }

    rendering::PageData data;
    // Each category's families, made template values once: "Sent" shares them.
    std::map<std::string_view, tmpl::Value> families;
    for (std::string_view key : kFuelCategories) {
        families[key] = tmpl::to_value(group_by_family(by_category[key]));
        data.emplace_back(std::string(key), families[key]);
    }
    data.emplace_back("Motorcycles", tmpl::to_value(models));
    data.emplace_back("Brand", tmpl::to_value(shown_brands(models)));

    // The families this answer carries, by category key: the page itself the first ones
    // (whole families, about a phone's first screens of cards), its rest the others, or all.
    std::size_t cards = 0;
    bool more = false;
    std::vector<std::pair<std::string, tmpl::Value>> sent;
    for (std::string_view key : kFuelSectionOrder) {
        std::vector<tmpl::Value> carried;
        for (const tmpl::Value& family : families[key].as_list()) {
            const bool first = cards < kFirstPartCards;
            cards += family.find("Motorcycles")->size();
            more = more || !first;
            if (part == CataloguePart::all || first == (part == CataloguePart::first)) carried.push_back(family);
        }
        sent.emplace_back(std::string(key), tmpl::Value::list(std::move(carried)));
    }
    data.emplace_back("Sent", tmpl::Value::map(std::move(sent)));
    data.emplace_back("Part", tmpl::to_value(std::string(part_name(part))));
    data.emplace_back("More", tmpl::to_value(part == CataloguePart::first && more));
    return data;
}

rendering::PageResult ev_catalogue_data(const web::App& app, std::string_view page) {
    CatalogueFetch fetch = fetch_of(page, true);
    if (fetch == nullptr) return {};
    logging::out("Fetching motorcycle EV data for {}...", page);
    auto catalogue = fetch(*app.db);
    if (!catalogue.ok()) {
        logging::out("Error fetching EV data: {}", catalogue.error());
        return rendering::PageResult::cannot_read();
    }
    const std::vector<catalogue::MotorcycleFuel> models = with_model_pages(app, page, catalogue.value().Motorcycles);

    std::map<std::string_view, std::vector<catalogue::MotorcycleFuel>> by_band;
    for (const PriceBand& band : kEvPriceBands) by_band[band.key];
    for (const catalogue::MotorcycleFuel& m : models) {
        if (!is_shown(m)) continue;
        if (auto band = ev_price_band_key(m.Price)) by_band[*band].push_back(m);
    }

    rendering::PageData data;
    for (const PriceBand& band : kEvPriceBands) {
        std::vector<catalogue::MotorcycleFuel>& list = by_band[band.key];
        std::stable_sort(list.begin(), list.end(), stock_order);
        data.emplace_back(std::string(band.key), tmpl::to_value(list));
    }
    data.emplace_back("Motorcycles", tmpl::to_value(models));
    data.emplace_back("Brands", tmpl::to_value(catalogue.value().Brands));
    // The brands of the shown models, as on the fuel pages: the brand list names only the
    // brands the ERP files as electric, not every brand of an electric model.
    data.emplace_back("Brand", tmpl::to_value(shown_brands(models)));
    return data;
}

CataloguePart catalogue_part(std::string_view asked) {
    if (asked == part_name(CataloguePart::rest)) return CataloguePart::rest;
    if (asked == part_name(CataloguePart::all)) return CataloguePart::all;
    return CataloguePart::first;
}

void add_catalogue_page_providers(rendering::Providers& providers) {
    for (const CataloguePage& p : kPages) {
        if (p.electric) {
            providers.add(std::string(p.page), ev_catalogue_data);
            continue;
        }
        providers.add_for_request(std::string(p.page), [page = p.page](const web::App& app, const http::Request& request) {
            return fuel_catalogue_data(app, page, catalogue_part(request.query_value("part").value_or("")));
        });
    }
}

}  // namespace public_site
