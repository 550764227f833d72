// The instalment settings endpoint and the data of the pages that show estimates, for the
// route table.
#pragma once

#include <optional>

#include "web/app.hpp"
#include "http/router.hpp"
#include "instalments/plan.hpp"
#include "rendering/providers.hpp"

namespace instalments {

// The plan the dealer set, read now; nothing when none is set or it cannot be read.
std::optional<Plan> current_plan(const web::App& app);

// "/api/instalment/settings": JSON {"rate":"2.99","downPercents":"0, 10","months":"12, 24"};
// all three empty: no estimates. Outcome objects with a Thai message.
http::Handler instalment_settings(const web::App& app);

// "backend_setting/main_settings": the settings as stored and an example table.
void add_page_providers(rendering::Providers& providers);

}  // namespace instalments
