// The ODBC driver code and the SQLite driver read the same rows from the same files: the
// ODBC code is what production runs against SQL Server, so it must agree cell for cell.
#include "kinds_fixture.hpp"
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using sql::testing::Backend;

// A cell as the readers see it: NULL, a number, or else its text. (A computed number may
// arrive as a double from one driver and as the text "0.0" from the other; both read as
// the same number.)
std::string canonical(const sql::Value& value) {
    if (sql::is_null(value)) return "<NULL>";
    if (auto number = sql::to_number(value)) return fmt::format("{}", *number);
    return *sql::to_text(value);
}

std::vector<std::vector<std::string>> cells(const sql::Rows& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : rows) {
        std::vector<std::string> line;
        for (const auto& value : row.cells()) line.push_back(canonical(value));
        out.push_back(std::move(line));
    }
    return out;
}

TEST(DriverParity, TheSameStatementsGiveTheSameRows) {
    if (!sql::testing::odbc_sqlite_available()) GTEST_SKIP() << "the SQLite3 ODBC driver is not installed";
    sql::testing::Databases db;
    sql_test::fill_kinds(db);
    auto native = db.pool(Backend::Sqlite);
    auto odbc = db.pool(Backend::OdbcSqlite);

    struct Case {
        const char* sql;
        sql::Params params;
    };
    const Case cases[] = {
        {"SELECT ID, NAME, PRICE, DAY, CLOCK FROM CONFIG.KINDS ORDER BY ID", {}},
        {"SELECT RTRIM(NAME) AS NAME, COUNT(*) AS N, SUM(PRICE) AS TOTAL, MIN(DAY) AS FIRST FROM CONFIG.KINDS "
         "GROUP BY RTRIM(NAME) ORDER BY NAME", {}},
        {"SELECT ID, NAME FROM CONFIG.KINDS WHERE NAME = @p1 OR NAME LIKE @p2 OR ID = @p3 ORDER BY ID",
         {"HON", "%ฟ้า%", std::int64_t{4000000000}}},
        {"SELECT @p1 AS T, @p2 AS I, @p3 AS D, @p4 AS N", {"ทดสอบ", std::int64_t{-7}, 0.5, sql::null}},
        {"SELECT k.ID, f.NAME FROM CONFIG.KINDS k LEFT JOIN CONFIG.KINDS f ON f.ID = k.ID + 1 ORDER BY k.ID", {}},
    };
    for (const Case& c : cases) {
        auto a = native->query(c.sql, c.sql, c.params);
        auto b = odbc->query(c.sql, c.sql, c.params);
        ASSERT_TRUE(a.ok()) << c.sql << ": " << a.error().message;
        ASSERT_TRUE(b.ok()) << c.sql << ": " << b.error().message;
        EXPECT_EQ(a.value().columns(), b.value().columns()) << c.sql;
        EXPECT_EQ(cells(a.value()), cells(b.value())) << c.sql;
        ASSERT_FALSE(a.value().empty()) << c.sql;
        for (std::size_t r = 0; r < a.value().size(); ++r) {
            for (std::size_t col = 0; col < a.value()[r].size(); ++col) {
                EXPECT_EQ(a.value()[r].integer(col), b.value()[r].integer(col)) << c.sql;
                EXPECT_EQ(a.value()[r].number(col), b.value()[r].number(col)) << c.sql;
                EXPECT_EQ(a.value()[r].datetime(col), b.value()[r].datetime(col)) << c.sql;
            }
        }
    }
}

}  // namespace
