/*
 * Pins down the money format: two decimals, with commas between the thousands of large enough
 * values.
 */
#include <gtest/gtest.h>

#include "rendering/format_number.hpp"

TEST(FormatNumber, TwoDecimalsGroupedFromOneThousandUp) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {20000, "20,000.00"},
        {1234567.891, "1,234,567.89"},
        {1000, "1,000.00"},
        {999.5, "999.50"},
        {999.999, "1000.00"},
        {-1500, "-1500.00"},
        {-30000, "-30000.00"},
        {0, "0.00"},
        {45900.5, "45,900.50"},
        {100000, "100,000.00"},
        {0.125, "0.12"},  // ties to even on the exact value
        {2.675, "2.67"},  // 2.675 is 2.67499999… as a double
        {1e15, "1,000,000,000,000,000.00"},
    };
    // The unrounded value decides on grouping: 999.999 is below 1000, so it becomes "1000.00"
    // without a comma, and negative values are not grouped either.
    for (const auto& c : cases) EXPECT_EQ(rendering::format_number(c.value), c.text) << c.value;
}
