// What the ODBC driver does with texts before any database sees them: UTF-16 conversion,
// the SQL Server connection string, and keeping the password out of error texts.
#include "sql/odbc/odbc_connection.hpp"
#include "sql/odbc/odbc_environment.hpp"
#include "sql/odbc/utf16.hpp"
#include "sql/pool.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsThaiAndCharactersBeyondTheBasicPlane) {
    const std::string text = "ราคา 45,900 บาท 🏍 ok";
    std::u16string wide = sql::odbc::utf8_to_utf16(text);
    EXPECT_EQ(wide.size(), 21u);  // the motorcycle takes a surrogate pair
    EXPECT_EQ(sql::odbc::utf16_to_utf8(wide), text);
}

TEST(Utf16, ReplacesBrokenSequences) {
    EXPECT_EQ(sql::odbc::utf8_to_utf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(sql::odbc::utf8_to_utf16("\xE0\xB8"), u"\uFFFD\uFFFD");
    EXPECT_EQ(sql::odbc::utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong "/"
    EXPECT_EQ(sql::odbc::utf16_to_utf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
}

TEST(ConnectionString, CarriesEverySettingBraced) {
    sql::Config config;
    config.server = "db.example";
    config.port = 14330;
    config.user = "web";
    config.password = "p;a=ss}";
    config.encrypt = true;
    auto text = sql::odbc::sqlserver_connection_string(config);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value(),
              "DRIVER={FreeTDS};SERVER={db.example};PORT={14330};DATABASE={CONFIG};UID={web};"
              "TDS_Version={7.4};ClientCharset={UTF-8};Encryption={require};PWD={p;a=ss}}");
}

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

TEST(Scrub, MasksThePasswordAndConnectionStringParts) {
    EXPECT_EQ(sql::odbc::scrub("login failed for hunter2 (hunter2)", "hunter2"), "login failed for *** (***)");
    EXPECT_EQ(sql::odbc::scrub("DRIVER={FreeTDS};PWD={x};UID=a", ""), "DRIVER={FreeTDS};PWD=***;UID=a");
}

TEST(PoolOpen, RejectsBadSettingsOnly) {
    struct Case {
        const char* what;
        sql::Config config;
        bool ok;
    };
    sql::Config good;
    good.server = "127.0.0.1";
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
