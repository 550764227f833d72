// The review update's id conversion on every database driver the machine can run: the
// id travels as text, and a text that is not a whole number must fail the statement
// rather than match nothing.
#include <gtest/gtest.h>

#include "reviews/reviews_sql.hpp"
#include "support/sql_fixture.hpp"

namespace {

class ReviewUpdateStatement : public ::testing::TestWithParam<sql::testing::Backend> {};

TEST_P(ReviewUpdateStatement, ConvertsTheIdTextOrFails) {
    sql::testing::Databases db;
    db.run("INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_ID, PR_NAME) VALUES (2, 'two')");
    auto pool = db.pool(GetParam());
    struct Case {
        const char* id;
        std::int64_t changed;  // -1: the statement fails
    } cases[] = {{"2", 1}, {" 2 ", 1}, {"3", 0}, {"", 0}, {"abc", -1}, {"2x", -1}, {"1.5", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto done = pool->exec(reviews::sql_text::kReviewUpdate,
                               {"n", "d", "u", "O", "VR", "somchai", std::string(c.id)});
        if (c.changed < 0) {
            ASSERT_FALSE(done.ok());
            EXPECT_NE(done.error().message.find("Conversion failed"), std::string::npos) << done.error().message;
        } else {
            ASSERT_TRUE(done.ok()) << done.error().message;
            EXPECT_EQ(done.value(), c.changed);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReviewUpdateStatement, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
