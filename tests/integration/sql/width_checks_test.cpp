// The embedded driver counts a text's length for its column as SQL Server does: an
// NVARCHAR(n) column holds n UTF-16 code units, so a text with emoji that the schema's
// CHECK (which counts characters) lets through is refused with SQL Server's error.
#include "sql/pool.hpp"
#include "sql/statement.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

namespace {

std::string repeat(std::string_view part, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

const std::string kEmoji = "\U0001F600";  // one character, two UTF-16 units
const std::string kMessageTooLong =
    "String or binary data would be truncated in table 'CONFIG.dbo.NEWPXR_ENQUIRY', column 'EQ_MESSAGE'.";

constexpr const char* kInsert = "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_MESSAGE) VALUES (@p1, @p2)";

class WidthChecks : public ::testing::Test {
protected:
    std::int64_t enquiries() {
        auto rows = pool->query("", "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY");
        EXPECT_TRUE(rows.ok());
        return rows.ok() ? rows.value()[0].integer(0) : -1;
    }

    sql::testing::Databases db;
    std::shared_ptr<sql::Pool> pool = db.pool();
};

TEST_F(WidthChecks, AnInsertLongerThanItsColumnInUtf16UnitsIsRefusedLikeOnSqlServer) {
    struct Case {
        const char* what;
        sql::Value message;
        bool stored;
    } cases[] = {
        {"1,000 Latin letters", std::string(1000, 'm'), true},
        {"1,000 Thai letters (3,000 bytes)", repeat("ข", 1000), true},
        {"998 letters and an emoji: 1,000 units", std::string(998, 'm') + kEmoji, true},
        {"999 letters and an emoji: 1,001 units", std::string(999, 'm') + kEmoji, false},
        {"990 letters and 10 emoji: 1,000 characters, 1,010 units", std::string(990, 'm') + repeat(kEmoji, 10), false},
        {"1,001 letters", std::string(1001, 'm'), false},
        // length() stops at a NUL, so the schema's CHECK alone would let this through.
        {"a NUL and 1,000 letters", std::string(1, '\0') + std::string(1000, 'm'), false},
        {"NULL", sql::Value(sql::null), true},
    };
    std::int64_t stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto done = pool->exec(kInsert, kInsert, {std::string("ก"), c.message});
        if (c.stored) {
            ASSERT_TRUE(done.ok()) << done.error().message;
            ++stored;
        } else {
            ASSERT_FALSE(done.ok());
            EXPECT_EQ(done.error().message, kMessageTooLong);
            EXPECT_EQ(done.error().sqlstate, "22001");
        }
        EXPECT_EQ(enquiries(), stored);
    }
}

TEST_F(WidthChecks, UpdatesAreCheckedOnTheColumnsTheyChangeAndComparisonsNever) {
    ASSERT_TRUE(pool->exec(kInsert, kInsert, {std::string("สมชาย"), std::string("สนใจ")}).ok());
    const char* update = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_NOTE = @p1 WHERE EQ_NAME = @p2";

    // An emoji at the end of a note at its limit: refused, nothing changed.
    auto refused = pool->exec(update, update, {std::string(999, 'n') + kEmoji, std::string("สมชาย")});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "String or binary data would be truncated in table 'CONFIG.dbo.NEWPXR_ENQUIRY', column 'EQ_NOTE'.");
    auto note = pool->query("", "SELECT EQ_NOTE FROM CONFIG.NEWPXR_ENQUIRY");
    ASSERT_TRUE(note.ok());
    EXPECT_TRUE(note.value()[0].is_null(0));

    // A value only compared with a column is not refused (SQL Server compares it whole).
    auto compared = pool->exec(update, update, {std::string("โทรแล้ว"), std::string(150, 'x') + kEmoji});
    ASSERT_TRUE(compared.ok()) << compared.error().message;
    EXPECT_EQ(compared.value(), 0);

    // Within its width, and an NVARCHAR(MAX) column (TEXT here) of any length.
    auto fits = pool->exec(update, update, {std::string(998, 'n') + kEmoji, std::string("สมชาย")});
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    EXPECT_EQ(fits.value(), 1);
    const char* detail = "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_NAME, PR_DETAIL) VALUES (@p1, @p2)";
    EXPECT_TRUE(pool->exec(detail, detail, {std::string("รีวิว"), repeat(kEmoji, 5000)}).ok());
}

TEST_F(WidthChecks, AStatementUnitRefusedPartWayKeepsNothing) {
    // The settings upsert's shape: an update, then an insert that is too long.
    const char* unit =
        "UPDATE CONFIG.NEWPXR_SETTING SET ST_VALUE = 'x' WHERE ST_NAME = 'a'; "
        "INSERT INTO CONFIG.NEWPXR_SETTING (ST_NAME, ST_VALUE) VALUES ('b', @p1)";
    ASSERT_TRUE(pool->exec("", "INSERT INTO CONFIG.NEWPXR_SETTING (ST_NAME, ST_VALUE) VALUES ('a', 'old')").ok());
    auto done = pool->exec(unit, unit, {std::string(499, 'v') + kEmoji});
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().message,
              "String or binary data would be truncated in table 'CONFIG.dbo.NEWPXR_SETTING', column 'ST_VALUE'.");
    auto rows = pool->query("", "SELECT ST_NAME, ST_VALUE FROM CONFIG.NEWPXR_SETTING");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].text(1), "old");
}

TEST(NationalTextWidth, ReadsTheWidthOfNationalTextTypesOnly) {
    struct Case {
        const char* type;
        std::optional<std::size_t> width;
    } cases[] = {
        {"NVARCHAR(50)", 50},  {"nvarchar( 1000 )", 1000}, {"NCHAR(10)", 10},        {"NVARCHAR(MAX)", std::nullopt},
        {"VARCHAR(50)", std::nullopt}, {"TEXT", std::nullopt}, {"NVARCHAR(50", std::nullopt}, {"NVARCHAR(5x)", std::nullopt},
        {"INT", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sql::national_text_width(c.type), c.width) << c.type;
}

}  // namespace
