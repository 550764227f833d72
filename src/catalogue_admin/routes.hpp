// The catalogue back office's actions and pages, as the route table declares them: which
// families and models the public site shows, their product types and pictures.
#pragma once

#include <string_view>

#include "catalogue_admin/bulk_requests.hpp"
#include "rendering/page.hpp"
#include "web/call.hpp"
#include "web/input.hpp"

namespace catalogue_admin {

// What an action did to the catalogue: `written` once its change is stored, `none` when it
// was refused or failed (it has answered the request either way). The route table tells
// the search of each written change.
enum class Change { written, none };

// "/api/upload_product_image" (multipart): stores a model's picture in images/ and records
// its name; a model's first picture also shows it.
Change upload_product_image(const web::Call& call, const web::FormInput& form);

// "/api/update_product_type" (form): one model's product type.
Change update_product_type(const web::Call& call, const web::FormInput& form);
// "/api/bulk_update_product_type" (JSON): one product type for many models, all or none.
Change bulk_update_product_type(const web::Call& call, const BulkProductTypeReq& request);
// Its answer to a body that cannot be read: 400 "Invalid request: " and the reader's error.
[[noreturn]] void refuse_unreadable_types(const web::Call& call, std::string_view error);

// "/api/update_family_status" and "/api/update_model_status" (form): what the public
// catalogue shows of one family or one model.
Change update_family_status(const web::Call& call, const web::FormInput& form);
Change update_model_status(const web::Call& call, const web::FormInput& form);
// "/api/bulk_update_family_status" and "/api/bulk_update_model_status" (JSON): one status
// for many families or models, all or none.
Change bulk_update_family_status(const web::Call& call, const BulkVisibilityReq& request);
Change bulk_update_model_status(const web::Call& call, const BulkVisibilityReq& request);

// The back-office catalogue pages "/backend_setting/main_motorcycle_fuel",
// "…/main_used_motorcycle_fuel", "…/main_motorcycle_ev" and "…/main_used_motorcycle_ev":
// the catalogue result of the page's listing as it is ("Motorcycles", "BrandGroups",
// "Brands", "ProductTypes"); unavailable when the model query fails (staff would take an
// empty list for an empty catalogue).
rendering::PageResult new_fuel_list(const rendering::PageCall& call);
rendering::PageResult used_fuel_list(const rendering::PageCall& call);
rendering::PageResult new_ev_list(const rendering::PageCall& call);
rendering::PageResult used_ev_list(const rendering::PageCall& call);

}  // namespace catalogue_admin
