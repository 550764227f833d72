/*
 * Trims, cuts and rewrites text held as UTF-8. trim_space decodes whole characters from the front,
 * then from the rear by stepping back to each lead byte; the other functions work on bytes alone.
 * The views returned point into the argument's storage, which must outlive them.
 */
#include "text/text.hpp"

#include <cstdint>

namespace text {
namespace {

bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the character starting at s[i]; returns its length (1 for an invalid byte).
std::size_t decode(std::string_view s, std::size_t i, char32_t& out) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot lead, such as a
    // continuation byte.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        out = 0xFFFD;
        return 1;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + k]);
        if ((cb & 0xC0) != 0x80) {
            out = 0xFFFD;
            return 1;
        }
        // Each further byte adds six bits: E3 80 80 starts as 3 and ends as 0x3000, the
        // ideographic space.
        c = (c << 6) | (cb & 0x3F);
    }
    out = c;
    return len;
}

// Start of the character that ends at s[end-1].
std::size_t char_start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    std::size_t back = 0;
    // Three steps back suffice, as a character has at most four bytes.
    while (i > 0 && back < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    return i;
}

}  // namespace

std::string_view trim_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c;
        std::size_t n = decode(s, begin, c);
        if (!is_space(c)) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = char_start_before(s, end);
        char32_t c;
        std::size_t n = decode(s, start, c);
        // The decoded character must end exactly at end. In "a\x80" the step back lands on 'a',
        // whose length 1 falls short of 2, so the stray byte stays.
        if (start + n != end || !is_space(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string_view rtrim_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string to_upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return s;
    std::size_t cut = max_bytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    return s.substr(0, cut);
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    // An empty pattern matches everywhere without advancing pos, so the loop would never end.
    if (from.empty()) return std::string(s);
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // Inserted text is not searched again: "aaa" with "aa" replaced by "a" gives "aa".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

}  // namespace text
