/*
 * Cuts the raw query before folding, because folding drops the white space that marks where one
 * word ends.
 */
#include "search/query_words.hpp"

#include "search/fold.hpp"
#include "search/utf8.hpp"

namespace search {

std::vector<std::string> query_words(std::string_view query) {
    std::vector<std::string> words;
    auto add = [&](std::string_view piece) {
        std::string word = fold(piece);
        if (!word.empty()) words.push_back(std::move(word));
    };
    std::size_t word_start = 0;
    for (std::size_t at = 0; at < query.size();) {
        const utf8::Character ch = utf8::decode(query, at);
        if (ch.valid && utf8::is_white_space(ch.code)) {
            add(query.substr(word_start, at - word_start));
            word_start = at + ch.length;
        }
        at += ch.length;
    }
    // No white space follows the last piece, so the loop has not added it; an empty piece is
    // dropped by add.
    add(query.substr(word_start));
    return words;
}

}  // namespace search
