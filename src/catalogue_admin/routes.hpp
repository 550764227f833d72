// The catalogue administration's handlers, as the route table registers them.
#pragma once

#include "core/app.hpp"
#include "http/router.hpp"

namespace catalogue_admin {

// "/api/upload_product_image": stores a model's picture in images/ and records its name.
http::Handler upload_product_image(const core::App& app);

// "/api/update_product_type" and "/api/bulk_update_product_type": a model's product type.
http::Handler update_product_type(const core::App& app);
http::Handler bulk_update_product_type(const core::App& app);

// "/api/update_family_status", "/api/update_model_status" and their bulk forms
// "/api/bulk_update_family_status", "/api/bulk_update_model_status": what the public
// catalogue shows.
http::Handler update_family_status(const core::App& app);
http::Handler update_model_status(const core::App& app);
http::Handler bulk_update_family_status(const core::App& app);
http::Handler bulk_update_model_status(const core::App& app);

}  // namespace catalogue_admin
