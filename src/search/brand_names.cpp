/*
 * Gathers the names of a brand by holding its code and name against each table row. Codes are
 * compared with ASCII case ignored, names through fold, and add_once keeps the result free of
 * empty and repeated entries.
 */
#include "search/brand_names.hpp"

#include <algorithm>
#include <string>

#include "search/fold.hpp"
#include "text/text.hpp"

namespace search {
namespace {

bool same_code(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
               return upper(x) == upper(y);
           });
}

// Compares exactly, so a stored "Yamaha" stays beside the table's "YAMAHA".
void add_once(std::vector<std::string_view>& names, std::string_view name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::vector<std::string_view> brand_aliases(std::string_view brand_code, std::string_view brand_name) {
    const std::string_view code = text::trim_space(brand_code);
    const std::string_view name = text::trim_space(brand_name);
    const std::string folded_name = fold(name);
    std::vector<std::string_view> names;
    add_once(names, name);
    // The loop does not stop at a match, as code and name may point to different rows: "HON" with
    // "YAMAHA" collects the names of both brands.
    for (const BrandName& row : kBrandNames) {
        const bool by_code = !code.empty() && same_code(row.code, code);
        const bool by_name = !folded_name.empty() && (fold(row.latin) == folded_name || fold(row.thai) == folded_name);
        if (by_code || by_name) {
            add_once(names, row.latin);
            add_once(names, row.thai);
        }
    }
    return names;
}

}  // namespace search
