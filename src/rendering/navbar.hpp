// The brand menus of the navbar: fuel-motorcycle and electric-motorcycle brands, each with
// its logo where one is known. Every page view fetches both.
#pragma once

#include <string>
#include <vector>

#include "reflect/record.hpp"
#include "sql/error.hpp"
#include "sql/pool.hpp"

namespace rendering {

// One menu entry. Logo is relative to the site folder ("images/logo_brand/Logo Honda.png")
// or empty.
struct BrandInfo {
    std::string Name;
    std::string Logo;

    bool operator==(const BrandInfo&) const = default;
};
TARVO_RECORD(BrandInfo, Name, Logo)

// A menu, or the query's error.
using BrandList = sql::Result<std::vector<BrandInfo>>;

// Fuel brands in alphabetical order, logos by catalogue::get_brand_logo. Rows without a name are left
// out silently.
BrandList get_navbar_brands(sql::Pool& db);

// Electric brands, the one with the cheapest priced model first, logos by catalogue::get_ev_brand_logo.
BrandList get_navbar_ev_brands(sql::Pool& db);

}  // namespace rendering
