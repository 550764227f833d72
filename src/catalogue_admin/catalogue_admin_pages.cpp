// The back-office catalogue pages' data: the catalogue read of the page's listing, handed
// to the page as it is.
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue_admin/routes.hpp"
#include "log/log.hpp"
#include "templates/to_value.hpp"

namespace catalogue_admin {
namespace {

struct AdminPage {
    std::string_view page;
    catalogue::Listing listing;
    std::string_view progress;  // the line a view logs before the query
};

constexpr AdminPage kNewFuelPage{"backend_setting/main_motorcycle_fuel", catalogue::kNewFuel,
                             "Fetching motorcycle fuel data..."};
constexpr AdminPage kUsedFuelPage{"backend_setting/main_used_motorcycle_fuel", catalogue::kUsedFuel,
                              "Fetching used motorcycle fuel data..."};
constexpr AdminPage kNewEvPage{"backend_setting/main_motorcycle_ev", catalogue::kNewElectric,
                           "Fetching motorcycle EV data..."};
constexpr AdminPage kUsedEvPage{"backend_setting/main_used_motorcycle_ev", catalogue::kUsedElectric,
                            "Fetching used motorcycle EV data..."};

// Every key of the catalogue result ("Motorcycles", "BrandGroups", "Brands",
// "ProductTypes"); unavailable when the model query fails (staff would take an empty list
// for an empty catalogue).
rendering::PageResult catalogue_list(const rendering::PageCall& call, const AdminPage& page) {
    logging::debug("{}", page.progress);
    auto catalogue = catalogue::fetch(*call.app.db, page.listing, catalogue::Gather::everything);
    if (!catalogue.ok()) {
        logging::out("❌ Error fetching the catalogue for {}: {}", page.page, catalogue.error());
        return rendering::PageResult::cannot_read();
    }
    rendering::PageData data;
    reflect::for_each_field(catalogue.value(), [&](std::string_view name, const auto& value) {
        data.emplace_back(std::string(name), tmpl::to_value(value));
    });
    return data;
}

}  // namespace

rendering::PageResult new_fuel_list(const rendering::PageCall& call) {
    return catalogue_list(call, kNewFuelPage);
}
rendering::PageResult used_fuel_list(const rendering::PageCall& call) {
    return catalogue_list(call, kUsedFuelPage);
}
rendering::PageResult new_ev_list(const rendering::PageCall& call) {
    return catalogue_list(call, kNewEvPage);
}
rendering::PageResult used_ev_list(const rendering::PageCall& call) {
    return catalogue_list(call, kUsedEvPage);
}

}  // namespace catalogue_admin
