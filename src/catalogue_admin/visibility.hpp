// The bulk visibility endpoints with a probe that runs before each entry's statement, so
// tests can raise an unexpected failure part way through a batch and watch the failure
// guard answer it. The route table uses the factories of routes.hpp, which have no probe.
#pragma once

#include <cstddef>
#include <functional>

#include "web/app.hpp"
#include "http/router.hpp"

namespace catalogue_admin {

using EntryProbe = std::function<void(std::size_t entry)>;

http::Handler bulk_update_family_status(const web::App& app, EntryProbe probe);
http::Handler bulk_update_model_status(const web::App& app, EntryProbe probe);

}  // namespace catalogue_admin
