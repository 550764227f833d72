// Records in and out of statements by name, on every backend this machine runs: markers
// take the fields of their names (in any order, twice), rows fill the fields of their
// column names, unreadable rows are left out, and the SQLite text follows from the SQL
// Server text where only ".dbo." sets them apart.
#include "kinds_fixture.hpp"
#include "sql/pool.hpp"
#include "sql/record.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using sql::testing::Backend;

struct KindQuery {
    std::string NAME;
    std::int64_t ID = 0;
};
TARVO_RECORD(KindQuery, NAME, ID)

struct Kind {
    std::int64_t ID = 0;
    std::string NAME;
    double PRICE = 0;
    std::optional<sql::DateTime> DAY;
    std::string Shown;  // no column: computed by the reader
};
TARVO_RECORD(Kind, ID, NAME, PRICE, DAY, Shown)

struct NamedKind {
    std::int64_t ID = 0;
    std::string NAME;
};
TARVO_RECORD(NamedKind, ID, NAME)
TARVO_SQL_REQUIRED(NamedKind, "NAME")

struct OnlyId {
    std::int64_t ID = 0;
};
TARVO_RECORD(OnlyId, ID)

// The names as the SQL Server text gives them (first appearance: @ID before @NAME), used
// twice, and no SQLite text: it is the same without ".dbo.".
const sql::Statement kByNameOrId = sql::named({
    .name = "test.kinds_by_name",
    .sqlserver = "SELECT ID, NAME, PRICE, DAY, CLOCK FROM CONFIG.dbo.KINDS WHERE ID = @ID OR NAME = @NAME "
                 "OR (ID > 3 AND @NAME = 'ไฟฟ้า') ORDER BY ID",
    .types = {{"ID", "BIGINT"}, {"NAME", "NVARCHAR(100)"}},
});

class RecordTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        sql_test::fill_kinds(db);
        pool = db.pool(GetParam());
    }
    sql::testing::Databases db;
    std::shared_ptr<sql::Pool> pool;
};

TEST(Records, NamedMarkersAreNumberedInTheOrderTheyFirstAppearAndTheSqliteTextIsDerived) {
    EXPECT_EQ(kByNameOrId.markers, (std::vector<std::string>{"ID", "NAME"}));
    EXPECT_EQ(kByNameOrId.sqlserver, "SELECT ID, NAME, PRICE, DAY, CLOCK FROM CONFIG.dbo.KINDS WHERE ID = @p1 OR "
                                     "NAME = @p2 OR (ID > 3 AND @p2 = 'ไฟฟ้า') ORDER BY ID");
    EXPECT_EQ(kByNameOrId.sqlite, "SELECT ID, NAME, PRICE, DAY, CLOCK FROM CONFIG.KINDS WHERE ID = @p1 OR "
                                  "NAME = @p2 OR (ID > 3 AND @p2 = 'ไฟฟ้า') ORDER BY ID");
    EXPECT_EQ(sql::bind(kByNameOrId, KindQuery{"HON", 7}), (sql::Params{std::int64_t{7}, std::string("HON")}));
    EXPECT_TRUE(sql::statement_problems(kByNameOrId).empty());
}

TEST(Records, AMarkerNamedInOneDialectOnlyIsAProblemAndAMissingFieldAFault) {
    const sql::Statement odd = sql::named({
        .name = "test.odd",
        .sqlserver = "SELECT 1 FROM CONFIG.dbo.KINDS WHERE NAME = @NAME",
        .sqlite = "SELECT 1 FROM CONFIG.KINDS WHERE NAME = @NAMES",
        .types = {{"NAME", "NVARCHAR(100)"}},
    });
    const auto problems = sql::statement_problems(odd);
    ASSERT_EQ(problems.size(), 2u);  // the markers differ, and @NAMES is named by no marker
    EXPECT_NE(problems.back().find("@NAMES"), std::string::npos) << problems.back();

    EXPECT_THROW(sql::bind(kByNameOrId, OnlyId{}), std::logic_error) << "no field for @NAME";
    EXPECT_NO_THROW(sql::bind(kByNameOrId, NamedKind{}));
}

TEST_P(RecordTest, ValuesGoInAndRowsComeOutByName) {
    auto rows = pool->query(kByNameOrId, KindQuery{"ไฟฟ้า", 1});
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    const std::vector<Kind> kinds = sql::read_all<Kind>(rows.value());
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].ID, 1);
    EXPECT_EQ(kinds[0].NAME, "ฮอนด้า เวฟ 110i");
    EXPECT_DOUBLE_EQ(kinds[0].PRICE, 45900.5);
    EXPECT_EQ(kinds[0].DAY, (sql::DateTime{2024, 1, 5, 0, 0, 0}));
    EXPECT_EQ(kinds[1].ID, 4000000000);
    EXPECT_DOUBLE_EQ(kinds[1].PRICE, -12.25);
}

TEST_P(RecordTest, ARowWithNullInARequiredColumnOrAValueOfTheWrongKindIsLeftOut) {
    const char* all = "SELECT ID, NAME FROM CONFIG.KINDS ORDER BY ID";
    auto rows = pool->query(all, all);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::int64_t> read;
    for (const NamedKind& k : sql::read_all<NamedKind>(rows.value())) read.push_back(k.ID);
    EXPECT_EQ(read, (std::vector<std::int64_t>{1, 2, 4000000000}));  // row 3 has no NAME

    const char* names_as_ids = "SELECT NAME AS ID FROM CONFIG.KINDS WHERE ID = 1";
    auto wrong = pool->query(names_as_ids, names_as_ids);
    ASSERT_TRUE(wrong.ok()) << wrong.error().message;
    EXPECT_EQ(sql::read<Kind>(wrong.value(), wrong.value()[0]), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
