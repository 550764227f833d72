/*
 * Checks how text that may hold broken UTF-8 is validated, repaired, measured in UTF-16 units and
 * rid of direction controls. One table of byte sequences feeds the validity check, the replacement
 * and the length count, so the three have to agree on what a bad byte is. The remaining tests
 * cover a long message with emoji and names meant for a single line.
 */
#include <gtest/gtest.h>

#include "text/utf8.hpp"

namespace {

// U+FFFD takes three bytes in UTF-8 but one UTF-16 unit. It has to stay above kSequences, which is
// built from it at start-up in order of definition.
const std::string kReplacement = "\xEF\xBF\xBD";

// Byte sequences a form may carry, and what each helper makes of them.
struct Sequence {
    const char* what;
    std::string bytes;
    bool valid;
    std::string shown;   // valid_utf8
    std::size_t units;   // utf16_units
};

// Each bad byte is replaced by itself: ED A0 80 gives three marks, not one, so with the x before
// them the length is 4. The NUL case passes its length because a string made from the bare literal
// would end at the NUL.
const Sequence kSequences[] = {
    {"empty", "", true, "", 0},
    {"ASCII", "Wave 110i", true, "Wave 110i", 9},
    {"Thai", "ฮอนด้า", true, "ฮอนด้า", 6},
    {"an emoji (beyond the basic plane)", "ok\U0001F600", true, "ok\U0001F600", 4},
    {"the last character, U+10FFFF", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", 2},
    {"a NUL", std::string("a\0b", 3), true, std::string("a\0b", 3), 3},
    {"the bytes FF FE", "a\xff\xfe", false, "a" + kReplacement + kReplacement, 3},
    {"an overlong slash C0 AF", "\xc0\xaf", false, kReplacement + kReplacement, 2},
    {"an overlong three-byte form", "\xe0\x80\xaf", false, kReplacement + kReplacement + kReplacement, 3},
    {"a lone surrogate (CESU) ED A0 80", "x\xed\xa0\x80", false, "x" + kReplacement + kReplacement + kReplacement, 4},
    {"a surrogate pair written as CESU", "\xed\xa0\xbd\xed\xb8\x80", false, std::string() + kReplacement + kReplacement +
         kReplacement + kReplacement + kReplacement + kReplacement, 6},
    {"past U+10FFFF", "\xf4\x90\x80\x80", false, kReplacement + kReplacement + kReplacement + kReplacement, 4},
    {"a Thai character cut short", "ก\xe0\xb8", false, "ก" + kReplacement + kReplacement, 3},
    {"a lone continuation byte", "\x80", false, kReplacement, 1},
};

TEST(Utf8, ValidityReplacementAndUtf16LengthOfEachSequence) {
    for (const Sequence& s : kSequences) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(text::is_valid_utf8(s.bytes), s.valid);
        EXPECT_EQ(text::valid_utf8(s.bytes), s.shown);
        EXPECT_TRUE(text::is_valid_utf8(text::valid_utf8(s.bytes)));
        EXPECT_EQ(text::utf16_units(s.bytes), s.units);
    }
}

TEST(Utf8, AThousandCharactersWithTenEmojiAreOneThousandAndTenUnits) {
    // 990 letters and 10 emoji of two units each: 990 + 20 = 1010.
    std::string message(990, 'm');
    for (int i = 0; i < 10; ++i) message += "\U0001F44D";
    EXPECT_EQ(text::utf16_units(message), 1010u);
}

// Direction controls vanish without leaving a blank, while each separator becomes one blank, which
// stays even at the end. The scan goes on after a byte that is no character: FF is kept and the
// override behind it is still dropped.
TEST(OneLine, DropsDirectionControlsAndMakesLineSeparatorsBlanks) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"a plain name", "สมชาย ใจดี", "สมชาย ใจดี"},
        {"a right-to-left override", "\u202Egnp.exe", "gnp.exe"},
        {"every embedding and override", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", "abcdef"},
        {"every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"},
        {"line and paragraph separators", "สมชาย\u2028ใจดี\u2029", "สมชาย ใจดี "},
        {"marks that only set a direction stay", "a\u200Eb\u200Fc", "a\u200Eb\u200Fc"},
        {"bytes that are no character are left to the caller", "a\xff\u202E", "a\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::one_line(c.in), c.out) << c.what;
}

}  // namespace
