// Reading UTF-8 one character at a time, for folding texts and splitting queries: strict
// decoding (no overlong forms, surrogates or values past U+10FFFF), so a broken byte is
// reported rather than read as some other character.
#pragma once

#include <cstddef>
#include <string_view>

namespace search::utf8 {

// What the character starting at a position is made of; length 1 with valid false for
// a byte that does not start a well-formed character.
struct Character {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

// Decodes the character starting at s[at]; at must be less than s.size().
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

// The characters that Unicode classes as white space: they separate the words of a query.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace search::utf8
