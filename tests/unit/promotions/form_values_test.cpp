// The form values that the news endpoints read their own way: the entry id and the title.
#include <gtest/gtest.h>

#include <string>

#include "promotions/content_form.hpp"

namespace {

using promotions::form_entry_id;
using promotions::news_title;

// One sign and leading zeros are accepted, but the rest must be digits to the end: blanks, letters
// and fractions give 0. A number too large for 64 bits also gives 0 and is not cut to the largest
// value.
TEST(FormValues, TheEntryIdIsADecimalIntegerOrZero) {
    struct Case {
        const char* sent;
        std::int64_t id;
    } cases[] = {
        {"42", 42}, {"+7", 7},  {"-3", -3}, {"007", 7},  {"abc", 0}, {"", 0},
        {" 5", 0},  {"5 ", 0},  {"5x", 0},  {"+-5", 0}, {"1.5", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(form_entry_id(c.sent), c.id) << '"' << c.sent << '"';
}

// Thai characters take 3 bytes, so 85 of them fill 255 exactly. With "a" in front 254 bytes are
// left, room for 84 characters: 1 + 252 = 253.
TEST(FormValues, TheNewsTitleKeepsAtMost255BytesOfWholeCharacters) {
    std::string thai_100;
    for (int i = 0; i < 100; ++i) thai_100 += "ข";  // 300 bytes
    struct Case {
        const char* what;
        std::string sent;
        std::size_t kept_bytes;
    } cases[] = {
        {"short", "โปรโมชั่น", std::string("โปรโมชั่น").size()},
        {"300 ASCII bytes", std::string(300, 'x'), 255},
        {"Thai, ending on a character boundary", thai_100, 255},
        {"Thai, 255 falling inside a character", "a" + thai_100, 253},
    };
    for (const auto& c : cases) {
        std::string title = news_title(c.sent);
        EXPECT_EQ(title.size(), c.kept_bytes) << c.what;
        // The title must be the beginning of what was sent, with nothing replaced or added.
        EXPECT_EQ(c.sent.substr(0, title.size()), title) << c.what;
    }
}

}  // namespace
