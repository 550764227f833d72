// Cell conversions, the date/time forms databases print, and the row reader's rules.
#include "sql/rows.hpp"
#include "sql/value.hpp"

#include <gtest/gtest.h>

namespace {

using sql::DateTime;

// The last field of DateTime holds nanoseconds, so a fraction is filled up with zeros to nine
// digits: ".123" is 123000000 and ".1234567" is 123456700. A time without a date gets 1 January of
// year 1, and a date without a time gets midnight.
TEST(ParseDateTime, AcceptsTheFormsDatabasesPrint) {
    struct Case {
        std::string_view text;
        DateTime expected;
    };
    const Case cases[] = {
        {"2024-01-05", {2024, 1, 5, 0, 0, 0, 0}},
        {"2024-02-29 23:59:59", {2024, 2, 29, 23, 59, 59, 0}},
        {"2024-01-05T08:09", {2024, 1, 5, 8, 9, 0, 0}},
        {"2024-01-05 10:20:30.123", {2024, 1, 5, 10, 20, 30, 123000000}},
        {"10:20:30.1234567", {1, 1, 1, 10, 20, 30, 123456700}},
        {"00:00:00", {1, 1, 1, 0, 0, 0, 0}},
        {"14:05", {1, 1, 1, 14, 5, 0, 0}},
        // FreeTDS prints years before 1000 with fewer digits.
        {"1-01-01", {1, 1, 1, 0, 0, 0, 0}},
        {"999-12-31 10:00:00.0000000", {999, 12, 31, 10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto parsed = sql::parse_datetime(c.text);
        // Ends the test on a refused text, because the next line dereferences the result.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text << " gave " << sql::to_string(*parsed);
    }
}

TEST(ParseDateTime, RejectsAnythingElse) {
    // Only the year may have fewer digits: "1-01-01" is read, "2024-1-5" is not. Year 0, a fifth
    // year digit, an hour without minutes, a point without digits and anything after the end are
    // refused, as is 29 February in a year that is no leap year.
    for (std::string_view text : {"", "abc", "2023-02-29", "2024-13-01", "2024-1-5", "24:00", "10:60",
                                  "2024-01-05 10", "2024-01-05x", "10:20:30.", "0000-01-01", "0-01-01",
                                  "-1-01-01", "12345-01-01"}) {
        EXPECT_FALSE(sql::parse_datetime(text)) << text;
    }
}

TEST(Conversions, IntegersAndNumbers) {
    EXPECT_EQ(sql::to_integer(sql::Value{std::string(" 42 ")}), 42);
    // A fraction of zero is accepted in text as in a double. With 12.5 below, the result is empty
    // instead of a value cut to 12.
    EXPECT_EQ(sql::to_integer(sql::Value{std::string("12.0")}), 12);
    EXPECT_EQ(sql::to_integer(sql::Value{3.0}), 3);
    EXPECT_FALSE(sql::to_integer(sql::Value{std::string("abc")}));
    EXPECT_FALSE(sql::to_integer(sql::Value{12.5}));
    // NULL gives an empty result, which the caller can tell apart from a real 0.
    EXPECT_FALSE(sql::to_integer(sql::Value{}));
    EXPECT_DOUBLE_EQ(*sql::to_number(sql::Value{std::string("1500.50")}), 1500.5);
    EXPECT_DOUBLE_EQ(*sql::to_number(sql::Value{std::int64_t{7}}), 7.0);
    // A thousands comma makes the whole text unreadable. It is not read as 1.
    EXPECT_FALSE(sql::to_number(sql::Value{std::string("1,500")}));
    EXPECT_EQ(*sql::to_text(sql::Value{std::int64_t{-5}}), "-5");
    EXPECT_EQ(*sql::to_text(sql::Value{2.5}), "2.5");
}

TEST(Row, NullableReadsGiveEmptyValues) {
    // Row turns NULL into "", 0 or 0.0, so a caller who must tell these from stored values has to
    // ask is_null.
    sql::Row row({sql::Value{}, sql::Value{std::string("x")}});
    EXPECT_EQ(row.text(0), "");
    EXPECT_EQ(row.integer(0), 0);
    EXPECT_EQ(row.number(0), 0.0);
    EXPECT_FALSE(row.datetime(0));
    EXPECT_TRUE(row.is_null(5));  // past the end reads as NULL
    EXPECT_EQ(row.text(1), "x");
}

TEST(RowReader, MarksRowsThatCannotBeRead) {
    const sql::Row row({sql::Value{std::string("ไทย")}, sql::Value{}, sql::Value{std::int64_t{3}},
                        sql::Value{std::string("2024-01-05")}, sql::Value{std::string("abc")}});
    {
        // Each read takes the next column, so the calls must follow the order of the columns
        // above.
        sql::RowReader r(row);
        EXPECT_EQ(r.plain(), "ไทย");
        EXPECT_EQ(r.text(), "");  // NULL read as nullable text is fine
        EXPECT_EQ(r.integer(), 3);
        EXPECT_EQ(r.datetime(), (DateTime{2024, 1, 5}));
        EXPECT_EQ(r.text(), "abc");
        EXPECT_TRUE(r.ok());
    }
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing: the reader is
        // passed in.
        void (*read)(sql::RowReader&);
    };
    // The skips choose the column: none leaves "ไทย" for the date, one reaches the NULL, four
    // reach "abc", and five go past the end. There even text() fails, although it accepts a NULL
    // cell.
    const Case unreadable[] = {
        {"NULL in a plain column", [](sql::RowReader& r) { r.skip(); r.plain(); }},
        {"text that is no integer", [](sql::RowReader& r) { for (int i = 0; i < 4; ++i) r.skip(); r.integer(); }},
        {"text that is no number", [](sql::RowReader& r) { for (int i = 0; i < 4; ++i) r.skip(); r.number(); }},
        {"text that is no date", [](sql::RowReader& r) { r.datetime(); }},
        {"a column past the end", [](sql::RowReader& r) { for (int i = 0; i < 5; ++i) r.skip(); r.text(); }},
    };
    for (const Case& c : unreadable) {
        // A new reader for each case starts at the first column with no failure left over from the
        // case before.
        sql::RowReader r(row);
        c.read(r);
        EXPECT_FALSE(r.ok()) << c.what;
    }
}

}  // namespace
