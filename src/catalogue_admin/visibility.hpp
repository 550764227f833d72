// The bulk visibility actions with a probe that runs before each entry's statement, so
// tests can raise an unexpected failure part way through a batch and watch the failure
// guard answer it. The route table declares the actions of routes.hpp, which have none.
#pragma once

#include <cstddef>
#include <functional>

#include "catalogue_admin/routes.hpp"

namespace catalogue_admin {

using EntryProbe = std::function<void(std::size_t entry)>;

Change bulk_update_family_status(const web::Call& call, const BulkVisibilityReq& request, const EntryProbe& probe);
Change bulk_update_model_status(const web::Call& call, const BulkVisibilityReq& request, const EntryProbe& probe);

}  // namespace catalogue_admin
