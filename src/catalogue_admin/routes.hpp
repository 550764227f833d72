// The catalogue administration's handlers, as the route table registers them.
#pragma once

#include "web/app.hpp"
#include "http/router.hpp"
#include "rendering/providers.hpp"

namespace catalogue_admin {

// "/api/upload_product_image": stores a model's picture in images/ and records its name.
http::Handler upload_product_image(const web::App& app);

// "/api/update_product_type" and "/api/bulk_update_product_type": a model's product type.
http::Handler update_product_type(const web::App& app);
http::Handler bulk_update_product_type(const web::App& app);

// "/api/update_family_status", "/api/update_model_status" and their bulk forms
// "/api/bulk_update_family_status", "/api/bulk_update_model_status": what the public
// catalogue shows.
http::Handler update_family_status(const web::App& app);
http::Handler update_model_status(const web::App& app);
http::Handler bulk_update_family_status(const web::App& app);
http::Handler bulk_update_model_status(const web::App& app);

// The providers of the back-office catalogue pages "backend_setting/main_motorcycle_fuel",
// "backend_setting/main_used_motorcycle_fuel", "backend_setting/main_motorcycle_ev" and
// "backend_setting/main_used_motorcycle_ev".
void add_page_providers(rendering::Providers& providers);

}  // namespace catalogue_admin
