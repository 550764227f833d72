// How long enquiries are kept: the setting as staff saved it, and the first day kept.
#include "enquiries/retention.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

// std::tm counts years from 1900 and months from 0, so day(2025, 6, 10) stores 125, 5 and 10. The
// fields not set here stay zero, so the weekday and the day of the year do not match the date.
std::tm day(int year, int month, int mday) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = mday;
    tm.tm_hour = 10;
    return tm;
}

// When the earlier month is too short, the day becomes its last one and does not run over: 31
// March 2025 less 1 gives 28 February, not 3 March. The month is counted back first, so 31 January
// 2025 less 2 lands in November 2024 and ends on the 30th.
TEST(FirstKeptDay, TheSameDayMonthsAgoOrThatMonthsLastDay) {
    struct Case {
        std::tm today;
        int months;
        const char* first_kept;
    } cases[] = {
        {day(2025, 6, 10), 1, "2025-05-10"},
        {day(2025, 3, 31), 1, "2025-02-28"},
        {day(2024, 3, 31), 1, "2024-02-29"},  // leap year
        {day(2025, 5, 31), 1, "2025-04-30"},
        {day(2025, 1, 15), 1, "2024-12-15"},  // over the year's boundary
        {day(2025, 1, 31), 2, "2024-11-30"},
        {day(2025, 2, 28), 12, "2024-02-28"},
        {day(2024, 2, 29), 12, "2023-02-28"},
        {day(2026, 12, 18), 24, "2024-12-18"},
        {day(2025, 6, 10), 120, "2015-06-10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enquiries::first_kept_day(c.today, c.months), c.first_kept)
            << c.today.tm_year + 1900 << "-" << c.today.tm_mon + 1 << "-" << c.today.tm_mday << " less " << c.months;
    }
}

TEST(RetentionMonths, OnlyAWholeNumberOfMonthsFromOneToTenYears) {
    struct Case {
        std::optional<const char*> stored;
        std::optional<int> months;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"0", std::nullopt},  // kept for ever
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"24x", std::nullopt},
        {"-6", std::nullopt},
        {"121", std::nullopt},
        {"99999999999", std::nullopt},
        {"1", 1},
        {" 24 ", 24},
        {"120", 120},
    };
    for (const auto& c : cases) {
        dealer::DealerSettings settings{{"another_setting", "12"}};
        // The key is written only when the case has a value, so nullopt tests a missing setting
        // and "" a setting saved empty. The other setting's "12" must not be taken for it.
        if (c.stored) settings[std::string(enquiries::kRetentionSetting)] = *c.stored;
        EXPECT_EQ(enquiries::retention_months(settings), c.months) << (c.stored ? *c.stored : "(absent)");
    }
}

}  // namespace
