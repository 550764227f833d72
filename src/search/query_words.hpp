// The words of a search query: the query is cut at white space and every piece folded;
// pieces that fold to nothing (a lone dash, a tone mark) are not words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace search {

std::vector<std::string> query_words(std::string_view query);

}  // namespace search
