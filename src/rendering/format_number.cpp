/*
 * Groups the digits of text already rounded by snprintf, so the decimals are never recalculated.
 */
#include "rendering/format_number.hpp"

#include <cmath>
#include <cstdio>

namespace rendering {

std::string format_number(double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string fixed = buf;
    // The negated test also returns NaN here; infinity has no '.' to split at below.
    if (!(value >= 1000) || !std::isfinite(value)) return fixed;
    auto dot = fixed.find('.');
    std::string digits = fixed.substr(0, dot);
    std::string grouped;
    std::size_t lead = digits.size() % 3;
    // Six digits would otherwise start with a comma: "123456" gives lead 3, "20000" lead 2.
    if (lead == 0) lead = 3;
    grouped = digits.substr(0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        grouped.push_back(',');
        grouped += digits.substr(i, 3);
    }
    return grouped + fixed.substr(dot);
}

}  // namespace rendering
