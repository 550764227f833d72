// The route table of the site and the registry of page-data providers: every path the
// server answers, in one place.
#pragma once

#include "web/app.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "operations/probes.hpp"
#include "rendering/providers.hpp"

namespace site {

// Registers each feature's page-data providers under its page names.
void add_page_providers(rendering::Providers& providers);

// Registers every route. The objects passed in must outlive the router.
void add_routes(http::Router& router, const web::App& app, const http::StaticFiles& files,
                const rendering::Providers& providers, const operations::ProbeSettings& probes = {});

}  // namespace site
