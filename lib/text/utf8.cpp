/*
 * Checks, repairs, measures and filters text with one shared loop: decode at the current byte,
 * act, advance by the reported length. An ill-formed byte reports length 1, so the loops move on
 * and try again at the very next byte.
 */
#include "text/utf8.hpp"

namespace text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr bool is_direction_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

constexpr bool is_line_separator(char32_t c) { return c == 0x2028 || c == 0x2029; }

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        // ASCII runs are most of what forms carry.
        if (static_cast<unsigned char>(s[at]) < 0x80) {
            ++at;
            continue;
        }
        const utf8::Character ch = utf8::decode(s, at);
        if (!ch.valid) return false;
        at += ch.length;
    }
    return true;
}

std::string valid_utf8(std::string_view s) {
    if (is_valid_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t at = 0; at < s.size();) {
        const utf8::Character ch = utf8::decode(s, at);
        if (ch.valid) {
            out.append(s.substr(at, ch.length));
        } else {
            // One mark per bad byte: a character cut short to E2 82 becomes two. Each grows from
            // one byte to three, so out may outgrow its reserve.
            out.append(kReplacement);
        }
        at += ch.length;
    }
    return out;
}

std::size_t utf16_units(std::string_view s) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < s.size();) {
        const utf8::Character ch = utf8::decode(s, at);
        // 'a', U+1F600 and a stray 0x80 count 1 + 2 + 1 = 4.
        units += ch.valid && ch.code >= 0x10000 ? 2 : 1;
        at += ch.length;
    }
    return units;
}

std::string one_line(std::string_view s) {
    std::string out;
    // Enough for any input: separators shrink from three bytes to one, direction controls vanish
    // and the rest is copied unchanged.
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const utf8::Character ch = utf8::decode(s, at);
        if (ch.valid && is_line_separator(ch.code)) {
            out.push_back(' ');
        } else if (!(ch.valid && is_direction_control(ch.code))) {
            out.append(s.substr(at, ch.length));
        }
        at += ch.length;
    }
    return out;
}

}  // namespace text
