/*
 * Decodes the text one character at a time and drops, rewrites or copies each, keeping nothing
 * between characters. The drop test runs first, so the later branches see just the characters that
 * stay.
 */
#include "search/fold.hpp"

#include "search/utf8.hpp"

namespace search {
namespace {

constexpr char32_t kZeroWidthSpace = 0x200B;
constexpr char32_t kThaiMaitaikhu = 0x0E47;  // first of the marks visitors leave out
constexpr char32_t kThaiYamakkan = 0x0E4E;   // last of them
constexpr char32_t kThaiDigitZero = 0x0E50;
constexpr char32_t kThaiDigitNine = 0x0E59;

constexpr bool is_optional_punctuation(char32_t c) {
    switch (c) {
        case '-': case '_': case '.': case ',': case '/': case '(': case ')': case '\'': case '"': case '+': case '&':
            return true;
        default:
            return false;
    }
}

constexpr bool is_dropped(char32_t c) {
    return utf8::is_white_space(c) || c == kZeroWidthSpace || is_optional_punctuation(c) ||
           (c >= kThaiMaitaikhu && c <= kThaiYamakkan);
}

}  // namespace

std::string fold(std::string_view utf8) {
    std::string out;
    // Enough for the whole result: no branch writes more bytes than it read.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const utf8::Character ch = utf8::decode(utf8, at);
        const std::size_t start = at;
        // Moves on before the skip below, which would otherwise loop forever.
        at += ch.length;
        if (!ch.valid || is_dropped(ch.code)) continue;
        if (ch.code >= 'A' && ch.code <= 'Z') {
            out += static_cast<char>(ch.code - 'A' + 'a');
        } else if (ch.code >= kThaiDigitZero && ch.code <= kThaiDigitNine) {
            // Three bytes become one: U+0E53 is 3 past U+0E50 and gives '3'.
            out += static_cast<char>('0' + (ch.code - kThaiDigitZero));
        } else {
            out.append(utf8, start, ch.length);
        }
    }
    return out;
}

}  // namespace search
