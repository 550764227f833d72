// What the ODBC driver does with texts before any database sees them: UTF-16 conversion,
// the SQL Server connection string, and keeping the password out of error texts.
#include "sql/odbc/odbc_connection.hpp"
#include "sql/odbc/odbc_environment.hpp"
#include "sql/odbc/utf16.hpp"
#include "sql/pool.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Thai letters take three bytes in UTF-8 and one unit in UTF-16, the emoji four bytes and two
// units, so these 20 characters give 4 + 1 + 6 + 1 + 3 + 1 + 2 + 1 + 2 = 21 units.
TEST(Utf16, RoundTripsThaiAndCharactersBeyondTheBasicPlane) {
    const std::string text = "ราคา 45,900 บาท 🏍 ok";
    std::u16string wide = sql::odbc::utf8_to_utf16(text);
    EXPECT_EQ(wide.size(), 21u);  // the motorcycle takes a surrogate pair
    EXPECT_EQ(sql::odbc::utf16_to_utf8(wide), text);
}

// Broken input gives no error here: each byte that fits no character becomes one U+FFFD, so E0 B8,
// the start of a three-byte Thai letter, gives two. In the other direction a surrogate without its
// partner becomes the bytes EF BF BD, and the y after it is kept.
TEST(Utf16, ReplacesBrokenSequences) {
    EXPECT_EQ(sql::odbc::utf8_to_utf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(sql::odbc::utf8_to_utf16("\xE0\xB8"), u"\uFFFD\uFFFD");
    EXPECT_EQ(sql::odbc::utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong "/"
    EXPECT_EQ(sql::odbc::utf16_to_utf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
}

// The whole string is compared, so the order of the settings counts too. Braces keep the ; and =
// of the password from being read as separators, and the } it ends with is written as it is, not
// doubled.
TEST(ConnectionString, CarriesEverySettingBracedAndEndsEachWithASemicolon) {
    sql::Config config;
    config.server = "db.example";
    config.port = 14330;
    config.user = "web";
    config.password = "p;a=ss}";
    struct Case {
        sql::Encryption encryption;
        const char* expected;
    };
    const Case cases[] = {
        {sql::Encryption::Off,
         "DRIVER={FreeTDS};SERVER={db.example};PORT={14330};Encryption={off};DATABASE={CONFIG};UID={web};"
         "TDS_Version={7.4};ClientCharset={UTF-8};Timeout={5};PWD={p;a=ss}};"},
        {sql::Encryption::Request,
         "DRIVER={FreeTDS};SERVER={db.example};PORT={14330};Encryption={request};DATABASE={CONFIG};UID={web};"
         "TDS_Version={7.4};ClientCharset={UTF-8};Timeout={5};PWD={p;a=ss}};"},
    };
    for (const Case& c : cases) {
        config.encryption = c.encryption;
        auto text = sql::odbc::sqlserver_connection_string(config);
        ASSERT_TRUE(text.ok()) << text.error().message;
        // FreeTDS ends a braced value at the first "};": here, right after the password.
        // Timeout: half the query timeout (10 s by default), see odbc::statement_timeout.
        EXPECT_EQ(text.value(), c.expected);
    }
}

// With Require the text names a section of the file that FREETDSCONF points to, in place of the
// server itself. The test takes the section name out of the text, then looks for the settings in
// that section.
TEST(ConnectionString, RequiredEncryptionGoesThroughAFreetdsConfSectionThatChecksTheCertificate) {
    sql::Config config;
    config.server = "db.example";
    config.port = 14330;
    config.user = "web";
    config.password = "pw";
    config.encryption = sql::Encryption::Require;
    auto text = sql::odbc::sqlserver_connection_string(config);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value().find("SERVER={db.example}"), std::string::npos) << text.value();
    auto name_at = text.value().find("SERVERNAME={");
    ASSERT_NE(name_at, std::string::npos) << text.value();
    // 12 is the length of "SERVERNAME={", so the name starts right behind the brace and runs up to
    // the next "}".
    std::string name = text.value().substr(name_at + 12, text.value().find('}', name_at) - name_at - 12);

    // The variable has to be set by now. The file is read only after the text was built, because
    // the section to look up is the one that text names.
    const char* path = std::getenv("FREETDSCONF");
    ASSERT_NE(path, nullptr);
    std::ifstream in(path);
    std::string conf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto section = conf.find("[" + name + "]");
    ASSERT_NE(section, std::string::npos) << conf;
    // The body ends at the next line that starts with "[", so a setting of another section cannot
    // satisfy the checks. For the last section find returns npos, and substr cuts the oversized
    // count at the end of the file.
    std::string body = conf.substr(section, conf.find("\n[", section + 1) - section);
    for (const char* line : {"host = db.example", "port = 14330", "encryption = require", "ca file = system",
                             "check certificate hostname = yes"}) {
        EXPECT_NE(body.find(line), std::string::npos) << line << " in\n" << body;
    }

    // The same settings give the same section; a CA file gives its own.
    EXPECT_EQ(sql::odbc::sqlserver_connection_string(config).value(), text.value());
    // A CA file that does not exist fails while the text is being built, and the message names the
    // setting to correct.
    config.ca_file = "/nonexistent/ca.pem";
    auto missing = sql::odbc::sqlserver_connection_string(config);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("DB_CA_FILE"), std::string::npos);
    config.ca_file = "/etc/passwd";
    auto other = sql::odbc::sqlserver_connection_string(config);
    ASSERT_TRUE(other.ok()) << other.error().message;
    EXPECT_NE(other.value(), text.value());
    // Only the server differs from the call that just succeeded, so the refusal is due to it. The
    // section is made of lines: written as it stands, this name would put a second "ca file"
    // setting below its host line.
    config.server = "db.example\n\tca file = /tmp/evil";
    EXPECT_FALSE(sql::odbc::sqlserver_connection_string(config).ok());
}

// The first "};" ends a braced value, so this password would be cut to "pa" and the rest read as
// further settings. "p;a=ss}" in the test above can be carried because its only brace is its last
// character.
TEST(ConnectionString, RejectsWhatItCannotCarryWithoutShowingThePassword) {
    sql::Config config;
    config.server = "db.example";
    config.user = "web";
    config.password = "pa};ss-secret";
    auto opened = sql::Pool::open(config);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.error().message.find("DB_PASSWORD"), std::string::npos);
    EXPECT_EQ(opened.error().message.find("secret"), std::string::npos);
}

TEST(SqlServerCall, DeclaresEachValueAsItsColumnAndNeverCutsALongerText) {
    struct Case {
        const char* what;
        sql::ParamTypes types;
        sql::Params params;
        const char* declaration;
    };
    // Cut to ten characters this would be "13" and eight blanks, which SQL Server compares as
    // equal to "13" because trailing blanks do not count. A wrong code would then find the row of
    // another, hence MAX for a text that does not fit.
    const std::string eleven = "13        X";
    // A declared length holds as long as the value fits: ten Thai letters are 30 bytes but fit
    // NVARCHAR(10), while six letters turn VARCHAR(5) into VARCHAR(MAX). CHAR(2) becomes
    // VARCHAR(MAX) as well, since CHAR has no MAX form. Without declared types the value decides:
    // 4000 is the largest length NVARCHAR can state, so 4001 characters give MAX, and null is
    // declared as text.
    const Case cases[] = {
        {"declared types", {{"PR_CODE", "NVARCHAR(10)"}, {"PN_ID", "INT"}}, {"13", std::int64_t{7}},
         "@p1 NVARCHAR(10), @p2 INT"},
        {"a text longer than its column", {{"PR_CODE", "NVARCHAR(10)"}}, {eleven}, "@p1 NVARCHAR(MAX)"},
        {"Thai letters count as characters, not bytes", {{"PR_CODE", "NVARCHAR(10)"}}, {"กขคงจฉชซฌญ"},
         "@p1 NVARCHAR(10)"},
        {"a longer text for a code-page column", {{"US_NAME", "VARCHAR(5)"}, {"X", "CHAR(2)"}}, {"abcdef", "abc"},
         "@p1 VARCHAR(MAX), @p2 VARCHAR(MAX)"},
        {"MAX and numbers are left as declared", {{"PN_DETAIL", "NVARCHAR(MAX)"}, {"P", "DECIMAL(18,2)"}},
         {std::string(5000, 'x'), "12.5"}, "@p1 NVARCHAR(MAX), @p2 DECIMAL(18,2)"},
        {"no declared types: from the values", {}, {"a", std::int64_t{1}, 2.5, sql::null, std::string(4001, 'x')},
         "@p1 NVARCHAR(4000), @p2 BIGINT, @p3 FLOAT, @p4 NVARCHAR(4000), @p5 NVARCHAR(MAX)"},
    };
    for (const Case& c : cases) {
        std::string text = "SELECT 1 WHERE 1 = 1";
        for (std::size_t i = 1; i <= c.params.size(); ++i) text += " AND @p" + std::to_string(i) + " IS NOT NULL";
        auto call = sql::odbc::sqlserver_call(text, c.types, c.params);
        ASSERT_TRUE(call.ok()) << c.what << ": " << call.error().message;
        // Counted from 0, the opening quote is at 23, so a search from 26 passes it and stops at
        // the quote that closes the declaration. What follows that quote is not compared.
        EXPECT_EQ(call.value().text.substr(0, call.value().text.find("'", 26) + 1),
                  std::string("EXEC sp_executesql ?, N'") + c.declaration + "'")
            << c.what;
    }
    // One type for two values is refused, not completed from the second value. An empty list, as
    // in the last case above, is what leaves the types to the values.
    auto short_of_types = sql::odbc::sqlserver_call("SELECT @p1, @p2", {{"A", "INT"}}, {std::int64_t{1}, std::int64_t{2}});
    EXPECT_FALSE(short_of_types.ok());
}

// PWD= is masked by its name, even when no password is given. In the last case an x touches the
// password and it is still masked: the password ends in "}", not in a letter, so the two do not
// form one longer word.
TEST(Scrub, MasksWholeOccurrencesOfThePasswordAndConnectionStringParts) {
    struct Case {
        const char* text;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {"login failed for hunter2 (hunter2)", "hunter2", "login failed for *** (***)"},
        {"DRIVER={FreeTDS};PWD={x};UID=a", "", "DRIVER={FreeTDS};PWD=***;UID=a"},
        // A short password is not looked for: masking each "x" garbled the text.
        {"Database 'TARVODB' does not exist", "x", "Database 'TARVODB' does not exist"},
        {"Login failed for user 'web'", "web", "Login failed for user 'web'"},
        // Only whole occurrences: a password inside a longer word is the text's own word.
        {"password expired for pass", "pass", "password expired for ***"},
        {"Login failed: se}c;r=et} at se}c;r=et}x", "se}c;r=et}", "Login failed: *** at ***x"},
    };
    for (const Case& c : cases) EXPECT_EQ(sql::odbc::scrub(c.text, c.password), c.expected) << c.text;
}

TEST(PoolOpen, RejectsBadSettingsOnly) {
    struct Case {
        const char* what;
        sql::Config config;
        bool ok;
    };
    sql::Config good;
    good.server = "127.0.0.1";
    // These two are copies of the good settings with one value changed, so a failure can only come
    // from that value. 70000 is above 65535, the highest port number.
    sql::Config unknown_driver = good;
    unknown_driver.driver = "oracle";
    sql::Config bad_port = good;
    bad_port.port = 70000;
    sql::Config no_server;
    sql::Config missing_folder;
    missing_folder.driver = "sqlite";
    missing_folder.server = "/nonexistent/folder";
    const Case cases[] = {
        {"settings that look right", good, true},
        {"an unknown driver", unknown_driver, false},
        {"a port out of range", bad_port, false},
        {"no server", no_server, false},
        {"a missing SQLite folder is found by ping, not by open", missing_folder, true},
    };
    for (const Case& c : cases) EXPECT_EQ(sql::Pool::open(c.config).ok(), c.ok) << c.what;
}

}  // namespace
