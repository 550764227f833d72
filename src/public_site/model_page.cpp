// The model page's data: the model as the catalogue page lists it, whether units are in
// stock, and the other models of its family on the same page.
#include "public_site/model_page.hpp"

#include <algorithm>
#include <string>

#include "catalogue/rules.hpp"
#include "instalments/routes.hpp"
#include "log/log.hpp"
#include "public_site/catalogue_pages.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace public_site {

namespace {

bool same_model(const catalogue::MotorcycleFuel& a, const catalogue::MotorcycleFuel& b) {
    return a.BrandNo == b.BrandNo && a.ProductTechName == b.ProductTechName;
}

bool same_family(const catalogue::MotorcycleFuel& a, const catalogue::MotorcycleFuel& b) {
    return a.BrandNo == b.BrandNo && text::trim_space(a.ModelFName) == text::trim_space(b.ModelFName);
}

}  // namespace

rendering::PageResult model_page_data(const rendering::PageCall& call, std::string_view page) {
    const web::App& app = call.app;
    const std::string_view rest = call.rest;
    const CataloguePage* listing = catalogue_page(page);
    const std::size_t slash = rest.find('/');
    if (listing == nullptr || slash == 0 || slash == std::string_view::npos || slash + 1 == rest.size()) {
        return rendering::PageResult::not_found();
    }
    catalogue::MotorcycleFuel wanted;
    wanted.BrandNo = std::string(rest.substr(0, slash));
    wanted.ProductTechName = std::string(rest.substr(slash + 1));

    // An address of a model the ERP does not have costs one keyed lookup, not the
    // catalogue query: a flood of such addresses must not slow the pages that need it.
    auto known = catalogue::has_product(*app.db, listing->listing, wanted.BrandNo, wanted.ProductTechName);
    if (!known.ok()) {
        logging::out("Error looking up the model page {}/{}: {}", page, rest, known.error());
        return rendering::PageResult::cannot_read();
    }
    if (!known.value()) return rendering::PageResult::not_found();

    auto catalogue = listing->fetch(*app.db);
    if (!catalogue.ok()) {
        logging::out("Error fetching the model page {}/{}: {}", page, rest, catalogue.error());
        return rendering::PageResult::cannot_read();
    }
    // The page's models, in stock first, then the lower price: a model listed more than once
    // (used units at different prices) is shown by its first row here.
    std::vector<catalogue::MotorcycleFuel> listed;
    for (const catalogue::MotorcycleFuel& m : catalogue.value().Motorcycles) {
        if (catalogue::is_listed(m, listing->listing.variant)) listed.push_back(m);
    }
    std::stable_sort(listed.begin(), listed.end(), catalogue::stock_order);
    auto found = std::find_if(listed.begin(), listed.end(), [&](const catalogue::MotorcycleFuel& m) { return same_model(m, wanted); });
    if (found == listed.end()) return rendering::PageResult::not_found();
    const auto plan = instalments::current_plan(app);
    catalogue::MotorcycleFuel model = *found;
    model.ModelPage = model_page_path(page, model);
    model.Monthly = instalments::lowest_monthly(model.Price, plan);

    std::vector<catalogue::MotorcycleFuel> family;
    for (const catalogue::MotorcycleFuel& m : listed) {
        if (!same_family(m, model) || same_model(m, model)) continue;
        if (std::any_of(family.begin(), family.end(), [&](const catalogue::MotorcycleFuel& f) { return same_model(f, m); })) continue;
        family.push_back(m);
        family.back().ModelPage = model_page_path(page, m);
        family.back().Monthly = instalments::lowest_monthly(m.Price, plan);
    }
    std::stable_sort(family.begin(), family.end(), catalogue::family_order);

    std::string family_name(text::trim_space(model.ModelFName));
    rendering::PageData data;
    data.emplace_back("Model", tmpl::to_value(model));
    data.emplace_back("InStock", tmpl::Value::boolean(model.Count > 0));
    data.emplace_back("FamilyName", tmpl::to_value(family_name));
    data.emplace_back("Family", tmpl::to_value(family));
    data.emplace_back("CataloguePage", tmpl::to_value(std::string(page)));
    data.emplace_back("CatalogueTitle", tmpl::to_value(std::string(listing->title)));
    // The instalment calculator: every down payment and term offered, for this price.
    if (plan && model.Price > 0) data.emplace_back("Instalments", tmpl::to_value(instalments::plan_table(model.Price, *plan)));
    return rendering::PageResult::found(std::move(data));
}

rendering::PageResult new_fuel_model(const rendering::PageCall& call) {
    return model_page_data(call, "product_motorcycle");
}
rendering::PageResult used_fuel_model(const rendering::PageCall& call) {
    return model_page_data(call, "product_used_motorcycle");
}
rendering::PageResult new_ev_model(const rendering::PageCall& call) { return model_page_data(call, "product_ev"); }
rendering::PageResult used_ev_model(const rendering::PageCall& call) {
    return model_page_data(call, "product_used_ev");
}

}  // namespace public_site
