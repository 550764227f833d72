// The dealer's settings on every backend: a setting written again is changed in its one
// row, with the last editor; settings never written read as absent.
#include "dealer/dealer_settings.hpp"
#include "support/sql_fixture.hpp"
#include "support/sql_table.hpp"

#include <gtest/gtest.h>

namespace {

using sql::testing::Backend;
using sql::testing::Table;

class DealerSettings : public ::testing::TestWithParam<Backend> {
protected:
    // Has to be declared before pool, whose initialiser calls it. Each case gets fresh databases,
    // so the first read finds no settings.
    sql::testing::Databases db;
    std::shared_ptr<sql::Pool> pool = db.pool(GetParam());
};

TEST_P(DealerSettings, AWriteCreatesTheRowAndLaterWritesChangeIt) {
    // An empty table is a successful read with no entries, not an error.
    auto empty = dealer::read_dealer_settings(*pool);
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    EXPECT_TRUE(empty.value().empty());

    ASSERT_TRUE(dealer::write_dealer_setting(*pool, "enquiry_retention_months", "24", "malee").ok());
    // A second name between the two writes of the first: it must keep its own value and editor.
    // Its Thai text also has to come back unchanged.
    ASSERT_TRUE(dealer::write_dealer_setting(*pool, "other", "ค่า", "malee").ok());
    auto written = dealer::write_dealer_setting(*pool, "enquiry_retention_months", "6", "somchai");
    ASSERT_TRUE(written.ok()) << written.error().message;

    // Three writes leave two rows: 24 by malee has become 6 by somchai. ORDER BY keeps the
    // comparison independent of storage order.
    EXPECT_EQ(sql::testing::table(*pool, "SELECT ST_NAME, ST_VALUE, US_NAMEEDIT FROM CONFIG.NEWPXR_SETTING "
                                         "ORDER BY ST_NAME"),
              (Table{{"enquiry_retention_months", "6", "somchai"}, {"other", "ค่า", "malee"}}));
    auto read = dealer::read_dealer_settings(*pool);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), (dealer::DealerSettings{{"enquiry_retention_months", "6"}, {"other", "ค่า"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, DealerSettings, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
