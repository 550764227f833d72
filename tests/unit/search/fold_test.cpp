// Folding: what it lowers, drops, maps and keeps, and that broken UTF-8 never gets through.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "search/fold.hpp"
#include "search/utf8.hpp"

namespace {

// The UTF-8 form of one code point below U+10000.
std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Fold, LowersAsciiLettersOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Wave110I", "wave110i"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
        {"already lower", "alreadylower"},
        {"ÀÉ Ω", "ÀÉΩ"},  // letters outside ASCII stay as they are
        {"@[`{", "@[`{"},  // the bytes next to the ASCII letters are not letters
    };
    for (const auto& c : cases) EXPECT_EQ(search::fold(c.in), c.out) << c.in;
}

TEST(Fold, DropsWhiteSpaceAndFreePunctuation) {
    const char* const dropped[] = {" ", "\t", "\n", "-", "_", ".", ",", "/", "(", ")", "'", "\"", "+", "&",
                                   "\u00a0", "\u200b", "\u3000"};
    for (const char* d : dropped) EXPECT_EQ(search::fold(std::string("A") + d + "b" + d), "ab") << d;
    EXPECT_EQ(search::fold("Wave 110i"), "wave110i");
    EXPECT_EQ(search::fold("WAVE110I"), "wave110i");
    EXPECT_EQ(search::fold("SUR-RON (Light Bee) X"), "surronlightbeex");
    // Punctuation that changes a name stays.
    EXPECT_EQ(search::fold("R15M#1:2"), "r15m#1:2");
}

TEST(Fold, DropsEveryThaiMarkVisitorsLeaveOut) {
    // U+0E47 maitaikhu, U+0E48–U+0E4B tone marks, U+0E4C thanthakhat, U+0E4D nikhahit,
    // U+0E4E yamakkan.
    for (char32_t mark = 0x0E47; mark <= 0x0E4E; ++mark) {
        EXPECT_EQ(search::fold("ด" + utf8_of(mark) + "า"), "ดา") << std::hex << static_cast<unsigned>(mark);
    }
    EXPECT_EQ(search::fold("ฮอนด้า"), search::fold("ฮอนดา"));
    EXPECT_EQ(search::fold("ยามาฮ่า"), "ยามาฮา");
    EXPECT_EQ(search::fold("เวสป้า"), "เวสปา");
    EXPECT_EQ(search::fold("สตาเลี่ยน"), "สตาเลียน");
}

TEST(Fold, KeepsThaiVowelsAndLetters) {
    // Above and below vowels (U+0E31, U+0E34–U+0E3A) change the word, so they stay, as do
    // the vowels written beside the letter.
    std::vector<char32_t> kept = {0x0E31, 0x0E30, 0x0E32, 0x0E33, 0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45};
    for (char32_t v = 0x0E34; v <= 0x0E3A; ++v) kept.push_back(v);
    for (char32_t v : kept) {
        const std::string word = "ก" + utf8_of(v) + "น";
        EXPECT_EQ(search::fold(word), word) << std::hex << static_cast<unsigned>(v);
    }
    EXPECT_NE(search::fold("กิน"), search::fold("กน"));
    EXPECT_NE(search::fold("สี"), search::fold("สุ"));
}

TEST(Fold, MapsThaiDigitsToAsciiDigits) {
    EXPECT_EQ(search::fold("๐๑๒๓๔๕๖๗๘๙"), "0123456789");
    EXPECT_EQ(search::fold("เวฟ ๑๑๐"), search::fold("เวฟ110"));
}

TEST(Fold, LeavesOutBytesThatAreNotWellFormedUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\xff" "b", "ab"},                 // never a UTF-8 byte
        {"a\x80" "b", "ab"},                 // continuation byte alone
        {"ก\xe0\xb8", "ก"},                  // Thai letter cut short at the end
        {"\xe0\xb8" "A", "a"},               // cut short before an ASCII letter
        {"a\xc0\xaf" "b", "ab"},             // overlong "/"
        {"a\xe0\x80\xaf" "b", "ab"},         // overlong "/" in three bytes
        {"a\xed\xa0\x80" "b", "ab"},         // UTF-16 surrogate
        {"a\xf4\x90\x80\x80" "b", "ab"},     // past U+10FFFF
        {"\xf0\x9f\x9b\xb5", "\xf0\x9f\x9b\xb5"},  // a well-formed four-byte character stays
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(search::fold(c.in), c.out) << c.in;
}

TEST(Fold, AnyBytesFoldToWellFormedUtf8ThatFoldsToItself) {
    // Pseudo-random byte strings, biased towards the Thai block and broken sequences.
    const unsigned char bytes[] = {0xE0, 0xB8, 0xB9, 0x88, 0x8B, 0x99, 0xC2, 0xA0, 0xE2, 0x80,
                                   0x8B, 0xF0, 0xED, 0xFF, 'A', 'z', ' ', '-', '5', 0x80};
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string in;
        for (std::uint32_t n = next(24); n > 0; --n) in += static_cast<char>(bytes[next(sizeof bytes)]);
        const std::string out = search::fold(in);
        for (std::size_t at = 0; at < out.size();) {
            const auto ch = search::utf8::decode(out, at);
            ASSERT_TRUE(ch.valid) << "input bytes " << ::testing::PrintToString(in);
            at += ch.length;
        }
        ASSERT_EQ(search::fold(out), out) << ::testing::PrintToString(in);
    }
}

}  // namespace
