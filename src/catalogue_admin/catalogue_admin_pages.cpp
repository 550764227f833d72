// The back-office catalogue pages' data.
#include "catalogue_admin/catalogue_admin_pages.hpp"

#include <string>

#include "log/log.hpp"
#include "catalogue/catalogue.hpp"
#include "templates/to_value.hpp"

namespace catalogue_admin {
namespace {

struct AdminPage {
    std::string_view page;
    sql::Result<catalogue::CatalogueResult> (*fetch)(sql::Pool&);
    std::string_view log_line;
};

constexpr AdminPage kAdminPages[] = {
    {"backend_setting/main_motorcycle_fuel", catalogue::getMotorcycleFuelData, "Fetching motorcycle fuel data..."},
    {"backend_setting/main_used_motorcycle_fuel", catalogue::getUsedMotorcycleFuelData,
     "Fetching used motorcycle fuel data..."},
    {"backend_setting/main_motorcycle_ev", catalogue::getMotorcycleEVData, "Fetching motorcycle EV data..."},
    {"backend_setting/main_used_motorcycle_ev", catalogue::getUsedMotorcycleEVData,
     "Fetching used motorcycle EV data..."},
};

}  // namespace

rendering::PageResult catalogueAdminData(const web::App& app, std::string_view page) {
    for (const AdminPage& p : kAdminPages) {
        if (p.page != page) continue;
        logging::write(p.log_line);
        auto catalogue = p.fetch(*app.db);
        if (!catalogue.ok()) {
            logging::out("❌ Error fetching the catalogue for {}: {}", page, catalogue.error());
            return rendering::PageResult::cannot_read();
        }
        rendering::PageData data;
        reflect::for_each_field(catalogue.value(), [&](std::string_view name, const auto& value) {
            data.emplace_back(std::string(name), tmpl::to_value(value));
        });
        return data;
    }
    return {};
}

void add_catalogue_page_providers(rendering::Providers& providers) {
    for (const AdminPage& p : kAdminPages) providers.add(std::string(p.page), catalogueAdminData);
}

}  // namespace catalogue_admin
