// The log writes every message as one line of visible text, whatever the message holds.
#include "log/log.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Log, ControlCharactersAreWrittenAsVisibleEscapes) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {"x\n2099/01/01 00:00:00 ✅ Login successful for: boss", "x\\n2099/01/01 00:00:00 ✅ Login successful for: boss"},
        {"a\r\nb", "a\\r\\nb"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"tab\there", "tab\\there"},
        {"del\x7f", "del\\x7f"},
        {"nel\xc2\x85" "end", "nel\\x85end"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "line\\u2028para\\u2029"},
        {"ไทย ✅ café \xc2\xa0nbsp", "ไทย ✅ café \xc2\xa0nbsp"},  // text stays as it is
        {"cut \xc2", "cut \xc2"},
        {"cut \xe2\x80", "cut \xe2\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(logging::printable(c.text), c.written) << c.text;
}

TEST(Log, ACapturedLineIsWhatTheLogShows) {
    logging::Capture capture;
    logging::out("Login attempt for user: {}", "x\nforged");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "Login attempt for user: x\\nforged");
}

}  // namespace
