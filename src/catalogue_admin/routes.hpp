// The catalogue administration's handlers, as the route table registers them.
#pragma once

#include "rendering/providers.hpp"

namespace catalogue_admin {

// The providers of the back-office catalogue pages "backend_setting/main_motorcycle_fuel",
// "backend_setting/main_used_motorcycle_fuel", "backend_setting/main_motorcycle_ev" and
// "backend_setting/main_used_motorcycle_ev".
void add_page_providers(rendering::Providers& providers);

}  // namespace catalogue_admin
