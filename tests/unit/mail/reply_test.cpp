/*
 * Checks how SMTP reply lines are taken apart, how the lines of an EHLO reply become a map of
 * extensions, and how a reply is put on one line for display. The tests use fixed replies and no
 * connection.
 */
#include <gtest/gtest.h>

#include "mail/reply.hpp"

namespace {

// The code needs exactly three digits, the first from 2 to 5 in these cases: 150 and 650 are
// refused. A hyphen after it means more lines follow; a blank or nothing marks the last.
TEST(ParseReplyLine, ReadsCodeContinuationAndText) {
    struct Case {
        const char* line;
        bool valid;
        int code;
        bool last;
        const char* text;
    } cases[] = {
        {"250-PIPELINING", true, 250, false, "PIPELINING"},
        {"250 OK", true, 250, true, "OK"},
        {"220", true, 220, true, ""},
        {"554 5.7.1 Relay access denied", true, 554, true, "5.7.1 Relay access denied"},
        {"354 ", true, 354, true, ""},
        {"25", false, 0, false, ""},
        {"", false, 0, false, ""},
        {"2500 OK", false, 0, false, ""},
        {"abc OK", false, 0, false, ""},
        {"650 no such class", false, 0, false, ""},
        {"150 too low", false, 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = mail::parse_reply_line(c.line);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!parsed) continue;
        EXPECT_EQ(parsed->code, c.code);
        EXPECT_EQ(parsed->last, c.last);
        EXPECT_EQ(parsed->text, c.text);
    }
}

TEST(EhloExtensions, KeywordsInCapitalsWithTheirParametersGreetingLeftOut) {
    // "AUTH=CRAM-MD5" is merged into the AUTH entry. Parameters keep their case in the map;
    // parameter_words puts them in capitals.
    mail::Reply reply{250, {"mail.example Hello site", "PIPELINING", "auth plain LOGIN", "AUTH=CRAM-MD5", "size 35882577",
                            "STARTTLS", ""}};
    auto extensions = mail::ehlo_extensions(reply);
    EXPECT_EQ(extensions, (std::map<std::string, std::string>{
                              {"PIPELINING", ""}, {"AUTH", "plain LOGIN CRAM-MD5"}, {"SIZE", "35882577"}, {"STARTTLS", ""}}));
    EXPECT_EQ(mail::parameter_words(extensions["AUTH"]), (std::vector<std::string>{"PLAIN", "LOGIN", "CRAM-MD5"}));
    EXPECT_EQ(mail::parameter_words("  "), std::vector<std::string>{});
}

TEST(ReplySummary, OneLineWithoutControlCharacters) {
    // The escape character turns into a blank. The extra parentheses keep the macro from splitting
    // at the commas in the braces.
    EXPECT_EQ((mail::Reply{535, {"5.7.8 Authentication", "credentials\x1b[31m invalid"}}.summary()),
              "535 5.7.8 Authentication / credentials [31m invalid");
    EXPECT_EQ((mail::Reply{221, {}}.summary()), "221");
    EXPECT_EQ(mail::one_line(std::string(1000, 'x')).size(), 300u);
}

}  // namespace
