/*
 * Formats messages with the mail library and reads them back through the separate decoders in
 * decode.hpp, so a mistake in encoding is not cancelled by the same mistake in decoding. A test
 * builds a mail::Message, has it formatted, splits the text with parse_message and compares
 * subject, body or header lines with what went in. Fields that cannot be written must give an
 * error text and no message. Dates and base64 are also checked by direct calls. The tests share
 * helpers but no state, so their order does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "decode.hpp"
#include "mail/encoding.hpp"
#include "mail/message.hpp"

using mail_testing::decode_base64;
using mail_testing::parse_message;

namespace {

mail::Message message_with(std::string subject, std::string text = "") {
    return {"website@example.org", {"sales@example.org"}, std::move(subject), std::move(text)};
}

// The time is fixed at 0 and the domain is fixed too, but two results still differ in their
// Message-ID, so whole texts cannot be compared.
mail::FormattedMessage format(const mail::Message& m) { return mail::format_message(m, 0, "site.example.org"); }

// The subject as a mail reader shows it: encoded words decoded and joined (the blanks
// between encoded words do not count), a plain value as it is.
std::string read_subject(const std::string& value, std::vector<std::string>& pieces) {
    auto words = mail_testing::encoded_words_of(value);
    // No encoded word means the value was written plainly; pieces then stays empty, which the
    // table counts as 0 words.
    if (words.empty()) return value;
    std::string out;
    for (const auto& w : words) {
        // "=?UTF-8?B?" takes 10 characters and "?=" takes 2, hence the 12. "=?UTF-8?B?SGk=?=" has
        // 16 characters, so 4 are left: "SGk=", which decodes to "Hi".
        auto piece = decode_base64(std::string_view(w).substr(10, w.size() - 12));
        EXPECT_TRUE(piece) << w;
        // A piece that fails to decode is still added, as an empty one, so the number of pieces
        // stays equal to the number of words.
        pieces.push_back(piece.value_or(""));
        out += pieces.back();
    }
    return out;
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A word of 75 characters leaves 63 for base64; whole groups of four use 60 of them, which carry
// 45 bytes. The 70 ASCII letters therefore need at least two words. A subject that already looks
// like an encoded word must be encoded itself, or a reader would show "Hi" in place of what was
// typed.
TEST(FormatMessage, SubjectsReadBackIntactAndEncodedWordsStayShortAndWhole) {
    struct Case {
        const char* name;
        std::string subject;
        std::size_t words;  // 0: written as it is
    } cases[] = {
        {"plain ASCII", "Enquiry: test ride on Saturday", 0},
        {"empty", "", 0},
        {"Thai", "สอบถามราคา", 1},
        {"Thai longer than one word", "ลูกค้าสอบถาม: ขอใบเสนอราคาและนัดทดลองขับ วันเสาร์นี้", 4},
        {"long mixed text, words cut between characters", repeat("ab ก", 40), 7},
        {"two-byte and four-byte characters", repeat("é😀", 20), 4},
        {"ASCII too long for one line", repeat("x", 70), 2},
        {"ASCII that reads as an encoded word", "=?UTF-8?B?SGk=?=", 1},
        {"a tab", "a\tb", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto formatted = format(message_with(c.subject));
        ASSERT_TRUE(formatted.ok()) << formatted.error;
        auto parsed = parse_message(formatted.text);

        std::vector<std::string> pieces;
        // read_subject fills pieces as it goes, so this call has to come before the checks on
        // pieces below.
        EXPECT_EQ(read_subject(parsed.fields["Subject"], pieces), c.subject);
        EXPECT_EQ(pieces.size(), c.words);
        // Joining the pieces would hide a character split over two words; a reader may decode the
        // words one by one, so each must be whole by itself.
        for (const auto& p : pieces) EXPECT_TRUE(mail_testing::whole_utf8(p)) << p;
        for (const auto& w : mail_testing::encoded_words_of(parsed.fields["Subject"])) EXPECT_LE(w.size(), 75u);
        for (const auto& line : parsed.header_lines) EXPECT_LE(line.size(), 76u) << line;
    }
}

// A CRLF in the text stays one line end, while a lone CR or LF becomes CRLF. No line end is added
// to text that lacks one, as ".\n.hidden" shows.
TEST(FormatMessage, BodyIsBase64OfTheTextWithCrlfLineEndsIn76CharacterLines) {
    struct Case {
        const char* name;
        std::string text, sent;
    } cases[] = {
        {"Thai lines", "สวัสดีครับ\nรุ่นนี้ยังมีสีแดงไหม\n", "สวัสดีครับ\r\nรุ่นนี้ยังมีสีแดงไหม\r\n"},
        {"every kind of line end", "a\r\nb\nc\rd\r", "a\r\nb\r\nc\r\nd\r\n"},
        {"a line starting with a dot", ".\n.hidden", ".\r\n.hidden"},
        {"long text", repeat("ทดสอบ ", 100), repeat("ทดสอบ ", 100)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto formatted = format(message_with("s", c.text));
        ASSERT_TRUE(formatted.ok()) << formatted.error;
        auto parsed = parse_message(formatted.text);

        EXPECT_EQ(decode_base64(parsed.body), c.sent);
        std::size_t at = 0;
        while (at < parsed.body.size()) {
            std::size_t eol = parsed.body.find("\r\n", at);
            // Must stop the test: with npos, eol + 2 would wrap round to 1 and the loop could run
            // for ever.
            ASSERT_NE(eol, std::string::npos) << "the body ends in CRLF";
            EXPECT_LE(eol - at, 76u);
            // The base64 alphabet has no dot, so no body line can be taken for the single dot that
            // ends the data in SMTP.
            EXPECT_EQ(parsed.body.substr(at, eol - at).find_first_of("\r\n."), std::string::npos);
            at = eol + 2;
        }
    }
}

TEST(FormatMessage, WritesTheHeadersOfAPlainTextUtf8Message) {
    mail::Message m{"website@example.org", {"sales@example.org", "service@example.org"}, "Hello", "x"};
    auto formatted = mail::format_message(m, 1709251199, "site.example.org");
    ASSERT_TRUE(formatted.ok()) << formatted.error;
    auto parsed = parse_message(formatted.text);

    // Eight lines for eight headers: none is folded here, which lets the checks below go by index.
    ASSERT_EQ(parsed.header_lines.size(), 8u) << formatted.text;
    EXPECT_EQ(parsed.header_lines[0], "Date: Thu, 29 Feb 2024 23:59:59 +0000");
    EXPECT_EQ(parsed.header_lines[1], "From: website@example.org");
    EXPECT_EQ(parsed.header_lines[2], "To: sales@example.org, service@example.org");
    EXPECT_EQ(parsed.header_lines[3], "Subject: Hello");
    EXPECT_THAT(parsed.header_lines[4], testing::MatchesRegex("Message-ID: <[0-9a-f]{32}@site\\.example\\.org>"));
    EXPECT_EQ(parsed.header_lines[5], "MIME-Version: 1.0");
    EXPECT_EQ(parsed.header_lines[6], "Content-Type: text/plain; charset=UTF-8");
    EXPECT_EQ(parsed.header_lines[7], "Content-Transfer-Encoding: base64");
    EXPECT_EQ(std::regex_search(formatted.text, std::regex("[^\r]\n|\r[^\n]")), false) << "CRLF line ends only";

    // Same message, second and domain, so the difference must come from the 32 hex digits of the
    // identifier.
    auto again = parse_message(mail::format_message(m, 1709251199, "site.example.org").text);
    EXPECT_NE(again.fields["Message-ID"], parsed.fields["Message-ID"]);
}

TEST(FormatMessage, DatesAreInUtc) {
    struct Case {
        std::time_t t;
        const char* date;
    } cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 +0000"},
        {1709251199, "Thu, 29 Feb 2024 23:59:59 +0000"},
        {1735689600, "Wed, 01 Jan 2025 00:00:00 +0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(mail::rfc5322_date(c.t), c.date);
}

// Ten addresses of 26 characters, two of 27 and eleven separators make 336 characters, far more
// than one line holds.
TEST(FormatMessage, AManyRecipientToHeaderIsFoldedBetweenAddresses) {
    std::vector<std::string> to;
    std::string joined;
    for (int i = 0; i < 12; ++i) {
        to.push_back("staff-member-" + std::to_string(i) + "@example.org");
        joined += (i ? ", " : "") + to.back();
    }
    auto formatted = mail::format_message({"a@example.org", to, "s", "t"}, 0, "example.org");
    ASSERT_TRUE(formatted.ok()) << formatted.error;
    auto parsed = parse_message(formatted.text);

    EXPECT_EQ(parsed.fields["To"], joined);
    std::size_t to_lines = 0;
    for (const auto& line : parsed.header_lines) {
        EXPECT_LE(line.size(), 78u) << line;
        // A continuation line starts with the blank that followed the comma, so unfolding gives
        // back ", " and the value equals joined.
        if (line.starts_with("To: ") || line.starts_with(" staff-member-")) ++to_lines;
    }
    EXPECT_GT(to_lines, 1u);
}

// Addresses are numbered from 1 in the errors. A line break is reported ahead of other faults: the
// domain "d.example>\r\nX: y" also holds '>', and the first sender also holds a blank.
TEST(FormatMessage, RefusesFieldsThatWouldAddHeadersOrBreakTheEnvelope) {
    struct Case {
        mail::Message message;
        std::string domain;
        const char* error;
    } cases[] = {
        {{"a@example.org\r\nBcc: x@evil.example", {"b@example.org"}, "s", "t"}, "d.example", "From address contains a line break"},
        {{"a@example.org", {"b@example.org", "c@example.org\n"}, "s", "t"}, "d.example", "To address 2 contains a line break"},
        {{"a@example.org", {"b@example.org"}, "Hi\r\nBcc: x@evil.example", "t"}, "d.example", "Subject contains a line break"},
        {{"a@example.org", {"b@example.org"}, "Hi\n", "t"}, "d.example", "Subject contains a line break"},
        {{"a@example.org", {"b@example.org"}, "Hi\r", "t"}, "d.example", "Subject contains a line break"},
        {{"a@example.org", {"b@example.org NOTIFY=NEVER"}, "s", "t"}, "d.example", "To address 1 contains ' '"},
        {{"a@example.org>", {"b@example.org"}, "s", "t"}, "d.example", "From address contains '>'"},
        {{"a@example.org", {"b@example.org\x01"}, "s", "t"}, "d.example", "To address 1 contains a control character"},
        {{"", {"b@example.org"}, "s", "t"}, "d.example", "From address empty"},
        {{"a@example.org", {}, "s", "t"}, "d.example", "no recipient"},
        {{"a@example.org", {"b@example.org"}, "s", "t"}, "d.example>\r\nX: y", "Message-ID domain contains a line break"},
    };
    for (const auto& c : cases) {
        auto formatted = mail::format_message(c.message, 0, c.domain);
        EXPECT_EQ(formatted.error, c.error);
        EXPECT_EQ(formatted.text, "");
    }
}

TEST(Encoding, Base64MatchesTheStandardVectors) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) EXPECT_EQ(mail::base64(c.in), c.out);
    // The length 8 is needed because the text starts with a NUL: taken as a C string it would be
    // empty.
    EXPECT_EQ(mail::base64(std::string("\0user\0pw", 8)), "AHVzZXIAcHc=");
}

}  // namespace
