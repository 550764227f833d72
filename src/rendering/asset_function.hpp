// The template function "asset": an asset's address with its content's fingerprint, which
// the file server answers with a year-long cache lifetime.
//
//   <link rel="stylesheet" href="{{asset "/assets/css/site.css"}}">
//   -> /assets/css/site.css?v=3f2a…   (the address as given when the file is missing)
#pragma once

#include <filesystem>

#include "templates/function.hpp"

namespace rendering {

// Addresses are files below `site`; fingerprints are kept and checked against the file at
// most once a second.
tmpl::Function asset_function(const std::filesystem::path& site);

}  // namespace rendering
