// UTF-8 read strictly, and the rules the site's text inputs share: what is well-formed
// UTF-8, how long a text is for a database column, which characters a one-line field
// leaves out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text::utf8 {

// What the character starting at a position is made of; length 1 with valid false for
// a byte that does not start a well-formed character.
struct Character {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// Decodes the character starting at s[at] strictly (no overlong forms, no surrogates,
// nothing past U+10FFFF), so a broken byte is reported rather than read as some other
// character. at must be less than s.size().
constexpr Character decode(std::string_view s, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        return {};
    }
    if (s.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(k);
        const bool in_range = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!in_range) return {};
        code = (code << 6) | (b & 0x3F);
    }
    return {code, length, true};
}

}  // namespace text::utf8

namespace text {

// True when every byte belongs to a well-formed UTF-8 character (decode's rules).
bool is_valid_utf8(std::string_view s);

// The text with each byte that is not part of a well-formed character replaced by U+FFFD,
// as a browser shows it: safe to echo into a page.
std::string valid_utf8(std::string_view s);

// The length of a text as SQL Server counts an NVARCHAR(n) value: UTF-16 code units, so a
// character beyond the basic plane (an emoji) counts two. A byte that is no character
// counts one, as the U+FFFD it is sent as.
std::size_t utf16_units(std::string_view s);

// A one-line field (a name, a title) as kept: without the bidirectional embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), which make a text read in
// another order wherever it is shown, and with the line and paragraph separators
// (U+2028, U+2029) as blanks. Bytes that are no character are left as they are.
std::string one_line(std::string_view s);

}  // namespace text
