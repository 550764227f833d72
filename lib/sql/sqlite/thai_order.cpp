// Thai dictionary order: sort keys of three levels and a byte tie-break.
#include "sql/sqlite/thai_order.hpp"

#include <cstdint>
#include <iterator>
#include <vector>

namespace sql::sqlite {
namespace {

// Code points of a UTF-8 text into out; a broken sequence gives U+FFFD for each byte.
void code_points(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = length > 0 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
}

bool thai_consonant(char32_t c) { return c >= 0x0E01 && c <= 0x0E2E; }
bool leading_vowel(char32_t c) { return c >= 0x0E40 && c <= 0x0E44; }

constexpr char32_t kSaraAa = 0x0E32;
constexpr char32_t kLakkhangyao = 0x0E45;  // ๅ: sara aa, told apart at the third level

// The signs written above a letter, in the order of the second level: thanthakhat, mai
// taikhu, the four tone marks, nikhahit, yamakkan.
constexpr char32_t kSigns[] = {0x0E4C, 0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4D, 0x0E4E};

// The second level's weight of a sign; 0 for anything else.
std::uint32_t sign_weight(char32_t c) {
    for (std::uint32_t i = 0; i < std::size(kSigns); ++i) {
        if (kSigns[i] == c) return i + 1;
    }
    return 0;
}

// The first level's weight of a character; 0 when it is passed over.
std::uint32_t primary_weight(char32_t c) {
    if (c < 0x80) {
        if (c >= '0' && c <= '9') return 0x100 + (c - '0');
        if (c >= 'a' && c <= 'z') return 0x20000 + (c - 'a');
        if (c >= 'A' && c <= 'Z') return 0x20000 + (c - 'A');
        return 0;  // blanks and punctuation
    }
    if (c == 0x0E2F || c == 0x0E46) return 0x10 + (c == 0x0E46);  // ฯ, ๆ
    if (c >= 0x0E50 && c <= 0x0E59) return 0x100 + (c - 0x0E50);  // Thai digits
    if (c == kLakkhangyao) return 0x1000 + kSaraAa;
    if (c >= 0x0E01 && c <= 0x0E44) return 0x1000 + c;
    return 0x30000 + c;
}

// A text's sort keys. A sort compares the same names again and again, so each thread
// keeps two of these and fills them anew: their vectors keep their room between calls.
struct Keys {
    std::vector<char32_t> code_points;
    std::vector<std::uint32_t> primary, secondary, tertiary;
};

void keys_of(std::string_view text, Keys& keys) {
    std::vector<char32_t>& cps = keys.code_points;
    code_points(text, cps);
    // A leading vowel is written before its consonant and read after it.
    for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
        if (leading_vowel(cps[i]) && thai_consonant(cps[i + 1])) {
            std::swap(cps[i], cps[i + 1]);
            ++i;
        }
    }
    keys.primary.clear();
    keys.secondary.clear();
    keys.tertiary.clear();
    auto letter = [&](std::uint32_t weight, std::uint32_t third) {
        keys.primary.push_back(weight);
        keys.secondary.push_back(0);
        keys.tertiary.push_back(third);
    };
    for (char32_t c : cps) {
        if (std::uint32_t sign = sign_weight(c)) {
            keys.secondary.push_back(sign);
        } else if (std::uint32_t weight = primary_weight(c)) {
            letter(weight, (c >= 'A' && c <= 'Z') || c == kLakkhangyao ? 1 : 0);
        }
    }
}

int compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

int compare_thai(std::string_view a, std::string_view b) {
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
    // Equal bytes are equal at every level; a sort meets many (a brand on every row).
    if (a == b) return 0;
    thread_local Keys ka, kb;
    keys_of(a, ka);
    keys_of(b, kb);
    if (int c = compare(ka.primary, kb.primary)) return c;
    if (int c = compare(ka.secondary, kb.secondary)) return c;
    if (int c = compare(ka.tertiary, kb.tertiary)) return c;
    return a < b ? -1 : b < a ? 1 : 0;
}

}  // namespace sql::sqlite
