// Rows of a query as text, for tests that compare what a table holds:
//
//   EXPECT_EQ(sql::testing::table(*app.db, "SELECT EQ_NAME, EQ_MAIL FROM CONFIG.NEWPXR_ENQUIRY"),
//             (sql::testing::Table{{"สมชาย", "<NULL>"}}));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/pool.hpp"

namespace sql::testing {

using Table = std::vector<std::vector<std::string>>;

// Every cell of the rows of a SQLite query as text; NULL as "<NULL>". A query that fails
// fails the test and gives no rows.
Table table(Pool& pool, std::string_view sqlite);

}  // namespace sql::testing
