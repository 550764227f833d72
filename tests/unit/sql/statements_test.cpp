// Every statement of the site: both dialects present and consistent, and every SQLite text
// compiles against the real schema on each backend.
#include "sql/statement.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using sql::testing::Backend;

// The other tests that use the registry only loop over it and would pass on an empty list, so this
// one asks for names that must be there.
TEST(Statements, TheSiteStatementsAreRegistered) {
    // Guards the generated include list: the settings upserts live in the catalogue back office.
    std::set<std::string> names;
    for (const auto& s : sql::registered_statements()) names.insert(s.name);
    EXPECT_TRUE(names.count("settings.family_status_upsert"));
    EXPECT_TRUE(names.count("settings.model_picture_upsert"));
}

TEST(Statements, EachHasBothDialectsAndAUniqueName) {
    std::set<std::string> names;
    for (const auto& s : sql::registered_statements()) {
        for (const auto& problem : sql::statement_problems(s)) ADD_FAILURE() << s.name << ": " << problem;
        // insert gives false in second when the set already holds the name, so the later of two
        // statements sharing a name is reported.
        EXPECT_TRUE(names.insert(s.name).second) << "two statements are named " << s.name;
    }
}

class StatementsCompile : public ::testing::TestWithParam<Backend> {};

// Preparing compiles a text without running it, so statements that write change nothing. EXPECT
// lets the loop go on after a failure, so one run lists every statement that does not compile.
TEST_P(StatementsCompile, EverySqliteTextCompilesAgainstTheSchema) {
    sql::testing::Databases db;
    auto pool = db.pool(GetParam());
    auto tx = pool->begin();
    ASSERT_TRUE(tx.ok()) << tx.error().message;
    for (const auto& s : sql::registered_statements()) {
        auto prepared = tx.value().prepare(s);
        EXPECT_TRUE(prepared.ok()) << s.name << ": " << (prepared.ok() ? "" : prepared.error().message);
    }
}

// A backend that available_backends does not return gets no run, so a pass speaks only for those
// it lists.
INSTANTIATE_TEST_SUITE_P(Backends, StatementsCompile, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

TEST(StatementProblems, FindsWhatWouldBreakOneDialect) {
    struct Case {
        const char* what;
        sql::Statement statement;
        std::string expected;  // part of the problem text; empty: no problem
    };
    // Markers are counted by number, not by use: the sound statement names @p1 twice and @p2 once
    // and passes with two types. Wrapping @p2 in to_int in one dialect is no difference either, as
    // both texts still have the same markers.
    const Case cases[] = {
        {"a sound statement",
         {"t.ok", "SELECT a FROM CONFIG.dbo.T WHERE a = @p1 AND b = @p2 OR c = @p1",
          "SELECT a FROM CONFIG.T WHERE a = @p1 AND b = to_int(@p2) OR c = @p1", {{"a", "NVARCHAR(5)"}, sql::kTextAsSent}},
         ""},
        {"markers without declared types",
         {"t.g", "SELECT a FROM CONFIG.dbo.T WHERE a = @p1", "SELECT a FROM CONFIG.T WHERE a = @p1"},
         "1 markers but 0 declared types"},
        {"a declared column the text does not name",
         {"t.h", "SELECT a FROM CONFIG.dbo.T WHERE a = @p1", "SELECT a FROM CONFIG.T WHERE a = @p1",
          {{"PR_ID", "INT"}}},
         "declared as column PR_ID"},
        {"no SQLite text", {"t.a", "SELECT 1 FROM CONFIG.dbo.T", " "}, "SQLite text is missing"},
        {"no SQL Server text", {"t.b", "", "SELECT 1"}, "SQL Server text is missing"},
        {"no name", {"", "SELECT 1", "SELECT 1"}, "no name"},
        {"a question mark", {"t.c", "SELECT a FROM T WHERE a = ?", "SELECT a FROM T WHERE a = @p1"}, "uses \"?\""},
        {"markers that differ", {"t.d", "SELECT @p1, @p2", "SELECT @p1"}, "different markers"},
        {"a skipped marker", {"t.e", "SELECT @p1, @p3", "SELECT @p1, @p3"}, "@p2 is missing"},
        {"a three-part name in SQLite", {"t.f", "SELECT 1 FROM CONFIG.dbo.T", "SELECT 1 FROM CONFIG.dbo.T"}, "three-part"},
    };
    for (const Case& c : cases) {
        auto problems = sql::statement_problems(c.statement);
        // The sound case needs its own check: with no problems the loop below would leave found
        // false, and an empty expected text would match any problem at all.
        if (c.expected.empty()) {
            EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        bool found = false;
        // One statement can have several problems, so the expected one is looked for among them
        // all: t.d has markers that differ and also no declared types.
        for (const auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << c.what;
    }
}

}  // namespace
