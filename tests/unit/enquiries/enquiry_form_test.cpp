// The visitor's enquiry form: the mobile number as typed, and every field's rule.
#include "enquiries/enquiry_form.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using enquiries::EnquiryForm;

// Blanks, hyphens, dots and brackets may separate the digits, and the country code 66, with or
// without a plus, stands for the leading 0: +66 81 234 5678 becomes 0812345678. The result has ten
// digits beginning with 06, 08 or 09. Anything else gives nullopt, including a slash, a letter or
// a plus that is not in front.
TEST(ThaiMobile, TakesTheWaysPeopleTypeAMobileNumber) {
    struct Case {
        const char* typed;
        // The stored spelling, so one number typed in different ways compares equal later; nullopt
        // when the text is refused.
        std::optional<std::string> mobile;
    } cases[] = {
        {"0812345678", "0812345678"},
        {"081-234-5678", "0812345678"},
        {"081 234 5678", "0812345678"},
        {"(081) 234.5678", "0812345678"},
        {"0612345678", "0612345678"},
        {"099-999-9999", "0999999999"},
        {"+66812345678", "0812345678"},
        {"+66 81 234 5678", "0812345678"},
        {"+66-91-234-5678", "0912345678"},
        {"66812345678", "0812345678"},
        {"", std::nullopt},
        {"021234567", std::nullopt},     // Bangkok landline, 9 digits
        {"0212345678", std::nullopt},    // 02 is no mobile prefix
        {"0712345678", std::nullopt},
        {"081234567", std::nullopt},     // 9 digits
        {"08123456789", std::nullopt},   // 11 digits
        {"8123456789", std::nullopt},    // the leading 0 left out
        {"+0812345678", std::nullopt},   // a plus without the country code
        {"+66 0812345678", std::nullopt},
        {"6681234567", std::nullopt},    // 66 in front of a number one digit short
        {"+6621234567", std::nullopt},   // a landline with the country code
        {"081+2345678", std::nullopt},
        {"++66812345678", std::nullopt},
        {"08l2345678", std::nullopt},    // a letter l for a 1
        {"081234567o", std::nullopt},
        {"081/234/5678", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(enquiries::thai_mobile(c.typed), c.mobile) << "typed: " << c.typed;
}

// The list of branches is handed to check_enquiry by the caller, so the tests decide which names
// exist.
const std::vector<std::string> kBranches = {"สาขาบางนา", "สาขารังสิต"};

// A form that passes every rule. Tests change one thing in it, so whatever is refused follows from
// that change. The LINE ID, message and model stay unset, which shows that they are optional.
EnquiryForm valid_form() {
    EnquiryForm f;
    f.name = "สมชาย ใจดี";
    f.phone = "0812345678";
    f.branch = "สาขาบางนา";
    f.contact_time = "morning";
    f.consent = true;
    f.page = "/product_motorcycle/HO/PCX160";
    return f;
}

// The fields refused, each with a message.
std::vector<std::string> refused(const enquiries::CheckedForm& checked) {
    std::vector<std::string> fields;
    for (const auto& e : checked.errors) {
        // Checking the message here covers each test that uses this helper: a field refused
        // without an explanation fails there too.
        EXPECT_FALSE(e.message.empty()) << e.field;
        // The order of the errors is kept, so comparisons with a list also check the order in
        // which fields are reported.
        fields.push_back(e.field);
    }
    return fields;
}

// Counts copies and not bytes: a Thai letter takes three bytes in UTF-8, so 100 copies make 300
// bytes.
std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

TEST(CheckEnquiry, RefusesEachFieldThatBreaksItsRule) {
    using Change = void (*)(EnquiryForm&);
    // The limits are 100 units for the name, 50 for the LINE ID and 1000 for the message, each
    // tested at the limit and one above. A line break is refused in the name but allowed in the
    // message, as are tabs; other control characters are refused in both. An empty branch is
    // accepted, an unknown one is not.
    struct Case {
        const char* what;
        Change change;
        std::vector<std::string> fields;  // refused; empty: accepted
    } cases[] = {
        {"the valid form", [](EnquiryForm&) {}, {}},
        {"no name", [](EnquiryForm& f) { f.name = ""; }, {"name"}},
        {"a name of blanks", [](EnquiryForm& f) { f.name = " \t\u3000 "; }, {"name"}},
        {"100 Thai characters (300 bytes)", [](EnquiryForm& f) { f.name = repeat("ก", 100); }, {}},
        {"101 Thai characters", [](EnquiryForm& f) { f.name = repeat("ก", 101); }, {"name"}},
        {"a control character in the name", [](EnquiryForm& f) { f.name = "สม\x07ชาย"; }, {"name"}},
        {"a line break in the name", [](EnquiryForm& f) { f.name = "สม\nชาย"; }, {"name"}},
        {"no phone", [](EnquiryForm& f) { f.phone = "  "; }, {"phone"}},
        {"a landline", [](EnquiryForm& f) { f.phone = "02-123-4567"; }, {"phone"}},
        {"a LINE ID", [](EnquiryForm& f) { f.line_id = "som.chai_99-x@"; }, {}},
        {"a LINE ID in Thai", [](EnquiryForm& f) { f.line_id = "สมชาย"; }, {"line_id"}},
        {"a LINE ID with a blank", [](EnquiryForm& f) { f.line_id = "som chai"; }, {"line_id"}},
        {"a LINE ID of 50", [](EnquiryForm& f) { f.line_id = repeat("a", 50); }, {}},
        {"a LINE ID of 51", [](EnquiryForm& f) { f.line_id = repeat("a", 51); }, {"line_id"}},
        {"no branch (any)", [](EnquiryForm& f) { f.branch = ""; }, {}},
        {"a branch not in the list", [](EnquiryForm& f) { f.branch = "สาขาปลอม"; }, {"branch"}},
        {"an unknown contact time", [](EnquiryForm& f) { f.contact_time = "midnight"; }, {"contact_time"}},
        {"a message of 1000 Thai characters", [](EnquiryForm& f) { f.message = repeat("ข", 1000); }, {}},
        {"a message of 1001", [](EnquiryForm& f) { f.message = repeat("ข", 1001); }, {"message"}},
        {"lines and tabs in the message", [](EnquiryForm& f) { f.message = "สนใจ\r\nรุ่นนี้\tครับ"; }, {}},
        {"a control character in the message", [](EnquiryForm& f) { f.message = "a\x1b[2Jb"; }, {"message"}},
        // Lengths as the columns count them: UTF-16 units, an emoji two.
        {"a name of 98 letters and an emoji (100 units)", [](EnquiryForm& f) { f.name = repeat("ก", 98) + "\U0001F600"; }, {}},
        {"a name of 99 letters and an emoji (101 units)", [](EnquiryForm& f) { f.name = repeat("ก", 99) + "\U0001F600"; }, {"name"}},
        {"a message of 998 letters and an emoji", [](EnquiryForm& f) { f.message = repeat("ข", 998) + "\U0001F44D"; }, {}},
        {"1,000 characters with 10 emoji (1,010 units)",
         [](EnquiryForm& f) { f.message = repeat("ข", 990) + repeat("\U0001F44D", 10); }, {"message"}},
        {"no consent", [](EnquiryForm& f) { f.consent = false; }, {"consent"}},
        {"everything wrong",
         [](EnquiryForm& f) {
             // Starting from an empty form also removes the name and the consent. Seven fields are
             // then reported at once, so checking must not stop at the first error, and a visitor
             // sees all the problems together.
             f = EnquiryForm{};
             f.phone = "abc";
             f.line_id = "ไลน์";
             f.branch = "x";
             f.contact_time = "x";
             f.message = "\x01";
         },
         {"name", "phone", "line_id", "branch", "contact_time", "message", "consent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh form for each case, or the change of one row would spoil the next.
        EnquiryForm f = valid_form();
        c.change(f);
        EXPECT_EQ(refused(enquiries::check_enquiry(f, kBranches)), c.fields);
    }
}

TEST(CheckEnquiry, TextThatIsNoUtf8IsRefusedWithItsOwnMessage) {
    // C0 AF spells a slash in two bytes where one is enough, ED A0 80 encodes U+D800, which is not
    // a character, and E0 B8 lacks its third byte. A decoder that only counted lead and
    // continuation bytes would let the first two through.
    struct Sequence {
        const char* what;
        const char* bytes;
    } sequences[] = {
        {"FF FE", "\xff\xfe"},
        {"an overlong slash", "\xc0\xaf"},
        {"a lone surrogate (CESU)", "\xed\xa0\x80"},
        {"a Thai character cut short", "\xe0\xb8"},
    };
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE(seq.what);
        // The bad bytes stand between readable letters. After the cut-off E0 B8 comes the lead
        // byte of the next letter, so the missing third byte cannot be supplied by accident.
        const std::string bad = std::string("สม") + seq.bytes + "ชาย";
        EnquiryForm f = valid_form();
        f.name = bad;
        f.message = bad;
        const auto checked = enquiries::check_enquiry(f, kBranches);
        // ASSERT is needed because the next lines index the two errors.
        ASSERT_EQ(refused(checked), (std::vector<std::string>{"name", "message"}));
        // Unreadable text has its own message, so the visitor is not told that the name is missing
        // or too long.
        EXPECT_EQ(checked.errors[0].message, enquiries::kUnreadableName);
        EXPECT_EQ(checked.errors[1].message, enquiries::kUnreadableMessage);

        // In a field that is never refused (where the form was sent from), it is dropped.
        f = valid_form();
        // Brand and technical name are filled in because the model's name is dropped without them;
        // this way only the bad bytes can be the reason that it ends up empty.
        f.brand = "HO";
        f.tech = "PCX160";
        f.model_name = bad;
        f.page = std::string("/product_ev") + seq.bytes;
        const auto kept = enquiries::check_enquiry(f, kBranches);
        EXPECT_TRUE(kept.errors.empty());
        EXPECT_EQ(kept.form.model_name, "");
        // The page falls back to the home page and not to an empty text, so a stored form still
        // holds a usable path.
        EXPECT_EQ(kept.form.page, "/");
    }
}

TEST(CheckEnquiry, OneLineFieldsLoseDirectionControlsAndLineSeparators) {
    EnquiryForm f = valid_form();
    // The direction controls U+202E and U+2069 vanish, while the line separator U+2028 becomes a
    // blank, so the two words of the name stay apart. The blank at the end is trimmed.
    f.name = "\u202Eสมชาย\u2028ใจดี\u2069 ";
    f.brand = "HO";
    f.tech = "PCX160";
    f.model_name = "\u2066PCX 160\u2069";
    f.message = "บรรทัดแรก\u2028บรรทัดสอง";  // a message may hold lines
    const auto checked = enquiries::check_enquiry(f, kBranches);
    // front() is evaluated only when the assertion fails, which is exactly when there is an error
    // to name.
    ASSERT_TRUE(checked.errors.empty()) << checked.errors.front().field;
    EXPECT_EQ(checked.form.name, "สมชาย ใจดี");
    EXPECT_EQ(checked.form.model_name, "PCX 160");
    EXPECT_EQ(checked.form.message, "บรรทัดแรก\u2028บรรทัดสอง");
    // Nothing is left of this name once such characters are gone, so it must count as missing. The
    // check for an empty name therefore has to come after the cleaning.
    f.name = "\u202E\u2029";
    EXPECT_EQ(refused(enquiries::check_enquiry(f, kBranches)), std::vector<std::string>{"name"});
}

// Text is trimmed at both ends while blanks inside it stay, and the phone number takes its stored
// spelling. Branch and contact time arrive with blanks around them and are still recognised, so
// they are trimmed before they are looked up.
TEST(CheckEnquiry, StoresTheFormTrimmedAndNormalised) {
    EnquiryForm f;
    f.name = "  สมชาย ใจดี \n";
    f.phone = " +66 81-234-5678 ";
    f.line_id = " somchai ";
    f.branch = " สาขารังสิต ";
    f.contact_time = " evening ";
    f.message = "\n สนใจผ่อน \n";
    f.consent = true;
    f.brand = " HO ";
    f.tech = " PCX160 ";
    f.model_name = " PCX 160 ";
    f.page = " /product_motorcycle/HO/PCX160 ";
    const auto checked = enquiries::check_enquiry(f, kBranches);
    ASSERT_TRUE(checked.errors.empty()) << checked.errors.front().field;
    // Callers have to store checked.form and not the form they passed in, because only the former
    // holds the cleaned values.
    const EnquiryForm& s = checked.form;
    EXPECT_EQ(s.name, "สมชาย ใจดี");
    EXPECT_EQ(s.phone, "0812345678");
    EXPECT_EQ(s.line_id, "somchai");
    EXPECT_EQ(s.branch, "สาขารังสิต");
    EXPECT_EQ(s.contact_time, "evening");
    EXPECT_EQ(s.message, "สนใจผ่อน");
    EXPECT_TRUE(s.consent);
    EXPECT_EQ(s.brand, "HO");
    EXPECT_EQ(s.tech, "PCX160");
    EXPECT_EQ(s.model_name, "PCX 160");
    EXPECT_EQ(s.page, "/product_motorcycle/HO/PCX160");
}

TEST(CheckEnquiry, NoContactTimeMeansAnyTime) {
    EnquiryForm f = valid_form();
    f.contact_time = "";
    const auto checked = enquiries::check_enquiry(f, kBranches);
    EXPECT_TRUE(checked.errors.empty());
    // The default is the first entry of contact_times(), so putting another entry in front of
    // "any" would change what an empty choice means.
    EXPECT_EQ(checked.form.contact_time, enquiries::contact_times().front().key);
    EXPECT_EQ(checked.form.contact_time, "any");
    // An unknown key gets the label of "any" instead of an empty text. The line after it shows
    // that labels do differ, so this equality says something.
    EXPECT_EQ(enquiries::contact_time_label("unknown"), enquiries::contact_time_label("any"));
    EXPECT_NE(enquiries::contact_time_label("evening"), enquiries::contact_time_label("any"));
}

TEST(CheckEnquiry, ThePageIsAPathOfThisSiteOrTheHomePage) {
    // A page is kept when it begins with a single slash, is not followed by another slash or a
    // backslash, and holds only characters an address may contain, with complete escapes such as
    // %E0. The literal "/a\x01" "b" is split because b is a hex digit and would otherwise join the
    // escape.
    struct Case {
        const char* sent;
        const char* kept;
    } cases[] = {
        {"/product_motorcycle/HO/PCX160", "/product_motorcycle/HO/PCX160"},
        {"/enquiry.html?model=x#form", "/enquiry.html?model=x#form"},
        {"", "/"},
        {"//evil.example/phish", "/"},
        {"http://evil.example/", "/"},
        {"https://tarvo.test/", "/"},
        {"javascript:alert(1)", "/"},
        {"/\\evil.example", "/"},
        {"\\\\evil.example", "/"},
        {"/a\x01" "b", "/"},
        {"product_ev.html", "/"},
        // Words a visitor typed as the page, meant for the staff who read the e-mail.
        {"/ กรุณายืนยันที่ https://evil.example/login", "/"},
        {"/enquiry call 02-000-0000", "/"},
        {"/enquiry\tnow", "/"},
        {"/enquiry\xC2\xA0x", "/"},                      // a no-break space
        {"/\xE0\xB8\x81", "/"},                          // a Thai letter as typed, not as an address holds it
        {"/enquiry<b>", "/"},
        {"/a%2", "/"},                                     // half an escape
        {"/a%zz", "/"},
        {"/product_motorcycle/HO/%E0%B8%81~x", "/product_motorcycle/HO/%E0%B8%81~x"},
        {"/search?q=a+b&x=(1)", "/search?q=a+b&x=(1)"},
    };
    for (const auto& c : cases) {
        EnquiryForm f = valid_form();
        f.page = c.sent;
        const auto checked = enquiries::check_enquiry(f, kBranches);
        // An unusable page is replaced without an error, so it never stops a visitor from sending
        // an otherwise valid enquiry.
        EXPECT_TRUE(checked.errors.empty()) << c.sent;
        EXPECT_EQ(checked.form.page, c.kept) << c.sent;
    }
    EnquiryForm f = valid_form();
    // These 601 characters are all allowed ones, so only the length can be the reason. A path that
    // is too long is replaced as a whole, since a shortened one would lead elsewhere.
    f.page = "/" + repeat("a", 600);
    EXPECT_EQ(enquiries::check_enquiry(f, kBranches).form.page, "/");
}

TEST(CheckEnquiry, TheModelIsKeptOnlyWhenBrandAndTechnicalNameAreBothGiven) {
    // The three fields stand or fall together: if the brand or the technical name is missing or
    // invalid, all are emptied, even a model name that is fine by itself. The model name alone may
    // be empty, as the last row shows.
    struct Case {
        const char *brand, *tech, *name;
        const char *kept_brand, *kept_tech, *kept_name;
    } cases[] = {
        {"HO", "PCX160", "PCX 160", "HO", "PCX160", "PCX 160"},
        {"HO", "", "PCX 160", "", "", ""},
        {"", "PCX160", "PCX 160", "", "", ""},
        {"", "", "PCX 160", "", "", ""},
        {"HONDA-MOTOR", "PCX160", "PCX 160", "", "", ""},  // longer than a brand code
        {"HO", "PC\x01X", "PCX 160", "", "", ""},
        {"HO", "PCX160", "", "HO", "PCX160", ""},
    };
    for (const auto& c : cases) {
        // The first operand is made a std::string because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.brand) + "/" + c.tech + " " + c.name);
        EnquiryForm f = valid_form();
        f.brand = c.brand;
        f.tech = c.tech;
        f.model_name = c.name;
        const auto checked = enquiries::check_enquiry(f, kBranches);
        // As with the page, a dropped model is no error: the enquiry goes through without it.
        EXPECT_TRUE(checked.errors.empty());
        EXPECT_EQ(checked.form.brand, c.kept_brand);
        EXPECT_EQ(checked.form.tech, c.kept_tech);
        EXPECT_EQ(checked.form.model_name, c.kept_name);
    }
}

}  // namespace
