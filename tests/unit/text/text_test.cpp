#include <gtest/gtest.h>

#include "text/byte_set.hpp"
#include "text/text.hpp"

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  HON  ", "HON"},
        {"\t\r\nNF110\n", "NF110"},
        {"\u00a0\u3000ฮอนด้า\u2003", "ฮอนด้า"},
        {"a b", "a b"},
        {"   ", ""},
        {"", ""},
        {"\xe2\x80", "\xe2\x80"},  // a cut character is not white space
        {" \u200b ", "\u200b"},    // zero-width space is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim_space(c.in), c.out) << c.in;
}

TEST(Utf8Prefix, NeverCutsACharacterInTwo) {
    std::string thai = "กขค";  // three bytes each
    EXPECT_EQ(text::utf8_prefix(thai, 9), thai);
    EXPECT_EQ(text::utf8_prefix(thai, 8), "กข");
    EXPECT_EQ(text::utf8_prefix(thai, 6), "กข");
    EXPECT_EQ(text::utf8_prefix(thai, 2), "");
    EXPECT_EQ(text::utf8_prefix("abcdef", 4), "abcd");
}

TEST(TextHelpers, CaseBlanksAndReplacement) {
    EXPECT_EQ(text::to_upper_ascii("Royal Enfield ก"), "ROYAL ENFIELD ก");
    EXPECT_EQ(text::rtrim_blanks("HON  "), "HON");
    EXPECT_EQ(text::rtrim_blanks(" HON\t"), " HON\t");
    EXPECT_EQ(text::replace_all("Wave 110i x", " ", "_"), "Wave_110i_x");
    EXPECT_EQ(text::replace_all("aaa", "aa", "b"), "ba");
}

TEST(ByteSet, FindsTheFirstMemberAtEveryPositionAndOffset) {
    constexpr text::ByteSet marks("<&\xff");
    // Every length up to past one unrolled step, the member at every place, searched from
    // every start: the scan must neither skip a member nor run past the text.
    for (std::size_t length = 0; length <= 9; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            std::string s(length, 'a');
            if (at < length) s[at] = at % 2 ? '<' : '\xff';
            for (std::size_t from = 0; from <= length; ++from) {
                std::size_t expected = at < length && at >= from ? at : length;
                EXPECT_EQ(marks.find_in(s, from), expected) << length << " " << at << " " << from;
            }
        }
    }
    EXPECT_TRUE(marks.contains('&'));
    EXPECT_FALSE(marks.contains('a'));
    EXPECT_EQ(marks.find_in(std::string_view("ab\0<", 4), 0), 3u);  // NUL is an ordinary byte
}
