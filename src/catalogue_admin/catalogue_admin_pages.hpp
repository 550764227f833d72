// The back-office catalogue pages' data: the whole catalogue of one kind, every model with
// its statuses, type and picture, handed to the page as the catalogue query returns it.
#pragma once

#include <optional>
#include <string_view>

#include "web/app.hpp"
#include "rendering/providers.hpp"

namespace catalogue_admin {

// The provider of "backend_setting/main_motorcycle_fuel", "backend_setting/main_used_motorcycle_fuel",
// "backend_setting/main_motorcycle_ev" and "backend_setting/main_used_motorcycle_ev": the
// keys "Motorcycles", "BrandGroups", "Brands" and "ProductTypes"; unavailable when the
// model query fails (staff would take an empty list for an empty catalogue).
rendering::PageResult catalogue_admin_data(const web::App& app, std::string_view page);

// Registers the provider under the four page names.
void add_catalogue_page_providers(rendering::Providers& providers);

}  // namespace catalogue_admin
