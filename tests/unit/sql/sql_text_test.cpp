// The SQL lexer: markers and separators inside literals, quoted names and comments are
// not taken for real ones.
#include "sql/sql_text.hpp"

#include <gtest/gtest.h>

namespace {

// Keeps the markers in text order with repeats, so a test can tell "@p2, @p1, @p1" from a sorted
// or unique list.
std::vector<int> numbers(std::string_view sql) {
    std::vector<int> out;
    for (const auto& m : sql::text::scan(sql).markers) out.push_back(m.number);
    return out;
}

TEST(SqlText, FindsMarkersOnlyInCode) {
    struct Case {
        std::string_view sql;
        std::vector<int> markers;
    };
    // A doubled quote does not end a literal. A marker is a lower-case "@p" and digits standing
    // alone: a letter before the "@" or after the digits, or a second "@", rules it out.
    const Case cases[] = {
        {"SELECT a FROM T WHERE a = @p1 AND b = @p12", {1, 12}},
        {"UPDATE T SET a = @p2 WHERE id = @p1 OR id2 = @p1", {2, 1, 1}},
        {"SELECT '@p1', \"@p2\", [@p3] FROM T -- @p4\n WHERE x = @p5 /* @p6 */", {5}},
        {"SELECT 'it''s @p1' + @p2", {2}},
        {"SELECT @@ROWCOUNT, @pa, x@p1, @p1x, @P1", {}},
        {"SELECT N'สามล้อ' WHERE y=@p3", {3}},
    };
    for (const Case& c : cases) EXPECT_EQ(numbers(c.sql), c.markers) << c.sql;
}

TEST(SqlText, QuestionMarksAndSeparatorsOutsideLiterals) {
    // One "?" and one ";" stand in the literal and one of each in the line comment, which leaves
    // one of each in code.
    auto scan = sql::text::scan("SELECT '?;' FROM T WHERE a = ?; SELECT 2 -- ; ?\n");
    EXPECT_EQ(scan.question_marks.size(), 1u);
    EXPECT_EQ(scan.semicolons.size(), 1u);
}

TEST(SqlText, SplitsStatementsAndDropsBlankOnes) {
    auto pieces = sql::text::split_statements("UPDATE T SET a = ';'; \n INSERT INTO T VALUES (1);  ;\n");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "UPDATE T SET a = ';'");
    // Pieces are cut at the separators and not trimmed, so the blank and line break in front stay.
    EXPECT_EQ(pieces[1], " \n INSERT INTO T VALUES (1)");
}

TEST(SqlText, PositionalFormBindsEachOccurrence) {
    auto positional = sql::text::to_positional("SELECT @p2, '@p9' WHERE a = @p1 AND b = @p2");
    EXPECT_EQ(positional.text, "SELECT ?, '@p9' WHERE a = ? AND b = ?");
    // These are zero-based positions in the caller's values: @p2 gives 1, @p1 gives 0, and the
    // second @p2 gives 1 again.
    EXPECT_EQ(positional.params, (std::vector<int>{1, 0, 1}));
}

}  // namespace
