// UTF-8 <-> UTF-16 conversion without locale dependence.
#include "sql/odbc/utf16.hpp"

namespace sql::odbc {
namespace {
// Converts text between UTF-8 and UTF-16 by bit arithmetic alone, one code point at a time.
// Malformed input never fails a conversion: the offending byte or unit becomes the replacement
// character and decoding goes on right after it. No state survives a call.
constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point that is no surrogate and at most U+10FFFF; the caller filters these,
// nothing is checked here.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes give at most one unit, four bytes give two.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = kReplacement;
        // Stays 1 unless a whole sequence proves valid, so each bad byte is replaced singly: a
        // text ending in E2 82 yields two replacement characters.
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // Counts the continuation bytes due after the lead byte; -1 marks bytes that cannot
            // start a sequence, such as a stray continuation byte.
            int extra = c >= 0xF5 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : -1;
            if (extra > 0 && i + extra < text.size()) {
                // The shift leaves only the lead byte's payload bits: for E2 82 AC, extra is 2,
                // the mask is 0x0F, and the value grows from 2 to 0x82 to 0x20AC.
                char32_t value = c & (0x3F >> extra);
                bool valid = true;
                for (int k = 1; valid && k <= extra; ++k) {
                    unsigned char next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) valid = false;
                    value = (value << 6) | (next & 0x3F);
                }
                // Overlong forms, surrogates and values past U+10FFFF are not characters.
                static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
                if (valid && value >= kMinimum[extra] && value <= 0x10FFFF &&
                    !(value >= 0xD800 && value <= 0xDFFF)) {
                    cp = value;
                    length = extra + 1;
                }
            }
        }
        // Beyond the 16-bit range a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600,
        // giving D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    // Three bytes per unit is the worst case, since a pair of units takes only four.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low surrogate was consumed together with the high one.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace sql::odbc
