// Brand logos: which picture of images/logo_brand belongs to a brand name.
#pragma once

#include <string>
#include <string_view>

namespace catalogue {

// The logo path of a brand ("images/logo_brand/Logo Honda.png", relative to the site
// folder), or empty when none is known. The name is trimmed and compared in capitals.
std::string get_brand_logo(std::string_view brand_name);

// The logo of an electric-motorcycle brand in the EV menu: only the electric brands'
// own logos, looked up by the name in capitals (untrimmed).
std::string get_ev_brand_logo(std::string_view brand_name);

}  // namespace catalogue
