// The template function "asset": an asset's address with its content's fingerprint, which
// the file server answers with a year-long cache lifetime.
//
//   <link rel="stylesheet" href="{{asset "/assets/css/site.css"}}">
//   -> /assets/css/site.css?v=3f2a…   (the address as given when the file is missing)
#pragma once

#include <filesystem>
#include <memory>

#include "http/folder_watch.hpp"
#include "http/static_files.hpp"
#include "templates/function.hpp"

namespace rendering {

// Addresses are files below `site`, fingerprinted by the file server that serves them, so
// a page always names the fingerprint its answers are checked against. With a watch, an
// address is looked up again only after something changed in its folder; whoever renders
// refreshes the watch before each view. Without one, at every call.
tmpl::Function asset_function(const http::StaticFiles& files, const std::filesystem::path& site,
                              std::shared_ptr<http::FolderWatch> watch = nullptr);

}  // namespace rendering
