// The public catalogue pages' data: the catalogue read for the page, its shown models put
// in their categories or price bands, and each listed model's own address.
#include "public_site/catalogue_pages.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "catalogue/rules.hpp"
#include "http/url.hpp"
#include "instalments/routes.hpp"
#include "log/log.hpp"
#include "templates/to_value.hpp"

namespace public_site {
namespace {

using catalogue::MotorcycleFuel;

constexpr CataloguePage kPages[] = {
    {"product_motorcycle", "รถจักรยานยนต์ใหม่", catalogue::kNewFuel},
    {"product_used_motorcycle", "รถจักรยานยนต์มือสอง", catalogue::kUsedFuel},
    {"product_ev", "รถจักรยานยนต์ไฟฟ้าใหม่", catalogue::kNewElectric},
    {"product_used_ev", "รถจักรยานยนต์ไฟฟ้ามือสอง", catalogue::kUsedElectric},
};

// The fuel pages' category keys in the order the pages show their sections: a page's first
// part is the families at its top.
constexpr std::array<std::string_view, 6> kFuelSectionOrder = {
    "GroupAutomatic", "GroupFamily", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers",
};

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

// The models a page shows, each with the address of its own page and its instalment.
std::vector<MotorcycleFuel> with_model_pages(const web::App& app, std::string_view page,
                                             const std::vector<MotorcycleFuel>& models) {
    const auto plan = instalments::current_plan(app);
    std::vector<MotorcycleFuel> linked = models;
    for (MotorcycleFuel& m : linked) {
        if (!catalogue::is_shown(m)) continue;
        m.ModelPage = model_page_path(page, m);
        m.Monthly = instalments::lowest_monthly(m.Price, plan);
    }
    return linked;
}

// Each shown brand name once, in byte order, as {"BrandName": name} entries.
std::vector<std::map<std::string, std::string>> shown_brands(const std::vector<MotorcycleFuel>& models) {
    std::vector<std::string> names;
    for (const MotorcycleFuel& m : models) {
        if (catalogue::is_shown(m) && std::find(names.begin(), names.end(), m.BrandName) == names.end()) {
            names.push_back(m.BrandName);
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<std::map<std::string, std::string>> entries;
    entries.reserve(names.size());
    for (std::string& name : names) entries.push_back({{"BrandName", std::move(name)}});
    return entries;
}

rendering::PageData fuel_page_data(const web::App& app, const CataloguePage& page,
                                   const catalogue::CatalogueResult& catalogue, CataloguePart part) {
    const std::vector<MotorcycleFuel> models = with_model_pages(app, page.page, catalogue.Motorcycles);

    std::map<std::string_view, std::vector<MotorcycleFuel>> by_category;
    for (std::string_view key : catalogue::kFuelCategoryKeys) by_category[key];
    for (const MotorcycleFuel& m : models) {
        if (catalogue::is_shown(m)) by_category[catalogue::fuel_category_key(m.PtNo)].push_back(m);
    }

    rendering::PageData data;
    // Each category's families, made template values once: "Sent" shares them.
    std::map<std::string_view, tmpl::Value> families;
    for (std::string_view key : catalogue::kFuelCategoryKeys) {
        families[key] = tmpl::to_value(catalogue::group_by_family(by_category[key]));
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

rendering::PageData ev_page_data(const web::App& app, const CataloguePage& page,
                                 const catalogue::CatalogueResult& catalogue) {
    const std::vector<MotorcycleFuel> models = with_model_pages(app, page.page, catalogue.Motorcycles);

    std::map<std::string_view, std::vector<MotorcycleFuel>> by_band;
    for (std::string_view key : catalogue::kEvPriceBandKeys) by_band[key];
    for (const MotorcycleFuel& m : models) {
        if (!catalogue::is_shown(m)) continue;
        if (auto band = catalogue::ev_price_band_key(m.Price)) by_band[*band].push_back(m);
    }

    rendering::PageData data;
    for (std::string_view key : catalogue::kEvPriceBandKeys) {
        std::vector<MotorcycleFuel>& list = by_band[key];
        std::stable_sort(list.begin(), list.end(), catalogue::stock_order);
        data.emplace_back(std::string(key), tmpl::to_value(list));
    }
    data.emplace_back("Motorcycles", tmpl::to_value(models));
    data.emplace_back("Brands", tmpl::to_value(catalogue.Brands));
    // The brands of the shown models, as on the fuel pages: the brand list names only the
    // brands the ERP files as electric, not every brand of an electric model.
    data.emplace_back("Brand", tmpl::to_value(shown_brands(models)));
    return data;
}

}  // namespace

sql::Result<catalogue::CatalogueResult> CataloguePage::fetch(sql::Pool& db) const {
    return catalogue::fetch(db, listing, catalogue::Gather::models);
}

std::span<const CataloguePage> catalogue_pages() { return kPages; }

const CataloguePage* catalogue_page(std::string_view page) {
    for (const CataloguePage& p : kPages) {
        if (p.page == page) return &p;
    }
    return nullptr;
}

std::vector<MotorcycleFuel> listed_models(const CataloguePage& page, const std::vector<MotorcycleFuel>& rows) {
    std::vector<MotorcycleFuel> listed;
    std::unordered_set<std::string> addresses;
    for (const MotorcycleFuel& m : rows) {
        if (!catalogue::is_listed(m, page.listing.variant)) continue;
        std::string address = model_page_path(page.page, m);
        if (!addresses.insert(address).second) continue;
        listed.push_back(m);
        listed.back().ModelPage = std::move(address);
    }
    return listed;
}

std::string model_page_path(std::string_view page, const MotorcycleFuel& model) {
    return "/" + std::string(page) + "/" + http::encode_component(model.BrandNo) + "/" +
           http::encode_component(model.ProductTechName);
}

CataloguePart catalogue_part(std::string_view asked) {
    if (asked == part_name(CataloguePart::rest)) return CataloguePart::rest;
    if (asked == part_name(CataloguePart::all)) return CataloguePart::all;
    return CataloguePart::first;
}

rendering::PageResult catalogue_page_data(const rendering::PageCall& call, const CataloguePage& page) {
    // The fuel pages show neither the brand list nor the product types; the electric pages
    // show the brand list.
    const bool electric = page.electric();
    logging::debug("Fetching motorcycle {} data for {}...", electric ? "EV" : "fuel", page.page);
    auto catalogue = catalogue::fetch(*call.app.db, page.listing,
                                      electric ? catalogue::Gather::models_and_brands : catalogue::Gather::models);
    if (!catalogue.ok()) {
        logging::out("{}: {}", electric ? "Error fetching EV data" : "Error fetching motorcycle fuel data",
                     catalogue.error());
        return rendering::PageResult::cannot_read();
    }
    if (electric) return ev_page_data(call.app, page, catalogue.value());
    return fuel_page_data(call.app, page, catalogue.value(),
                          catalogue_part(call.request.query_value("part").value_or("")));
}

rendering::PageResult new_fuel_catalogue(const rendering::PageCall& call) {
    return catalogue_page_data(call, kPages[0]);
}
rendering::PageResult used_fuel_catalogue(const rendering::PageCall& call) {
    return catalogue_page_data(call, kPages[1]);
}
rendering::PageResult new_ev_catalogue(const rendering::PageCall& call) {
    return catalogue_page_data(call, kPages[2]);
}
rendering::PageResult used_ev_catalogue(const rendering::PageCall& call) {
    return catalogue_page_data(call, kPages[3]);
}

}  // namespace public_site
