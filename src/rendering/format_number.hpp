// Prices as money: two decimals, thousands grouped with "," from 1000 up.
#pragma once

#include <string>

namespace rendering {

// 20000 gives "20,000.00", 999.999 gives "1000.00" (grouping is decided before rounding),
// negatives are never grouped ("-30000.00").
std::string format_number(double value);

}  // namespace rendering
