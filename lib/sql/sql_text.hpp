// Reading SQL texts just enough to find parameter markers (@p1, @p2, ...), stray "?"
// markers and statement boundaries, skipping string literals, quoted names and comments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sql::text {

struct Marker {
    std::size_t offset = 0;  // of the "@"
    std::size_t length = 0;  // "@p12" is 4
    int number = 0;          // 12
};

struct Scan {
    std::vector<Marker> markers;                // every @pN, in order of occurrence
    std::vector<std::size_t> question_marks;    // "?" outside literals and comments
    std::vector<std::size_t> semicolons;        // ";" outside literals and comments
};

Scan scan(std::string_view sql);

// The named markers of a text (@BRAND_NO: "@" and a name that is not pN), in order of
// occurrence, outside literals, quoted names and comments; "@@ROWCOUNT" is none.
struct NamedMarker {
    std::size_t offset = 0;  // of the "@"
    std::string name;        // "BRAND_NO"
};
std::vector<NamedMarker> named_markers(std::string_view sql);

// The text with each named marker replaced by @pN, N the place of its name in `names`
// (first is 1); names not in the list are left as they are.
std::string numbered(std::string_view sql, const std::vector<std::string>& names);

// The highest N of the @pN markers; 0 when there is none.
int highest_marker(const Scan& scan);

// The statements of a text separated by ";", without the separators, blank ones dropped.
std::vector<std::string_view> split_statements(std::string_view sql);

// The text with every @pN replaced by "?", and for each "?" in order the index (N-1) of the
// parameter that fills it: for drivers that know only positional markers.
struct Positional {
    std::string text;
    std::vector<int> params;
};
Positional to_positional(std::string_view sql);

}  // namespace sql::text
