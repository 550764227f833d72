// Reading UTF-8 one character at a time, for folding texts and splitting queries: the
// strict decoding of text/utf8.hpp, so a broken byte is reported rather than read as some
// other character.
#pragma once

#include "text/utf8.hpp"

namespace search::utf8 {

using text::utf8::Character;
using text::utf8::decode;

// The characters that Unicode classes as white space: they separate the words of a query.
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace search::utf8
