/*
 * Runs one query and copies its cells out as strings, so a test can compare rows with a literal
 * table.
 */
#include "support/sql_table.hpp"

#include <gtest/gtest.h>

namespace sql::testing {

Table table(Pool& pool, std::string_view sqlite) {
    auto result = pool.query(sqlite, sqlite);
    // EXPECT records the failure without ending the test, so an empty table is returned below.
    EXPECT_TRUE(result.ok()) << sqlite << ": " << (result.ok() ? "" : result.error().message);
    Table out;
    if (!result.ok()) return out;
    for (const Row& row : result.value()) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(row.is_null(i) ? "<NULL>" : row.text(i));
        out.push_back(std::move(cells));
    }
    return out;
}

}  // namespace sql::testing
