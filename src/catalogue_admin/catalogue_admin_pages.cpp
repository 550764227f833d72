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
    {"backend_setting/main_motorcycle_fuel", catalogue::get_motorcycle_fuel_data, "Fetching motorcycle fuel data..."},
    {"backend_setting/main_used_motorcycle_fuel", catalogue::get_used_motorcycle_fuel_data,
     "Fetching used motorcycle fuel data..."},
    {"backend_setting/main_motorcycle_ev", catalogue::get_motorcycle_ev_data, "Fetching motorcycle EV data..."},
    {"backend_setting/main_used_motorcycle_ev", catalogue::get_used_motorcycle_ev_data,
     "Fetching used motorcycle EV data..."},
};

}  // namespace

rendering::PageResult catalogue_admin_data(const web::App& app, std::string_view page) {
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
    for (const AdminPage& p : kAdminPages) providers.add(std::string(p.page), catalogue_admin_data);
}

}  // namespace catalogue_admin
