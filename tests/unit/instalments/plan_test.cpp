// The flat-rate instalment formula and the dealer's plan as the settings hold it.
#include "instalments/plan.hpp"

#include <gtest/gtest.h>

namespace instalments {
namespace {

// `down` is a percentage of the price here, while the formula below counts it as money. In the
// first case 30% of 56,900 is 17,070, so 39,830 is financed; four years at 15% add 23,898, which
// gives the 63,728 shown.
struct PaymentCase {
    const char* what;
    double price;
    double rate;
    int down;
    int months;
    std::int64_t monthly;
};

// Worked by hand: financed = price − down; interest = financed × rate × years;
// monthly = ⌈(financed + interest) / months⌉.
const PaymentCase kPayments[] = {
    {"the demo's 'from' line: 30% down over 48 months", 56'900, 15, 30, 48, 1'328},  // 63,728 / 48 = 1,327.67
    {"no down payment", 50'000, 15, 0, 12, 4'792},                                  // 57,500 / 12 = 4,791.67
    {"the shortest term, an exact payment stays as it is", 30'000, 12, 10, 3, 9'270},  // 27,810 / 3
    {"the longest term", 100'000, 10, 0, 120, 1'667},                                 // 200,000 / 120 = 1,666.67
    {"exact to the baht", 36'000, 10, 0, 12, 3'300},                                  // 39,600 / 12
    {"a rate with decimals", 56'900, 2.99, 25, 36, 1'292},                            // 46,502.9475 / 36 = 1,291.75
    {"prices with satang", 45'999.50, 15, 10, 24, 2'243},                              // 53,819.415 / 24 = 2,242.48
    {"no price", 0, 15, 10, 24, 0},
};

TEST(MonthlyPayment, FollowsTheFlatRateConventionRoundedUpToTheBaht) {
    for (const PaymentCase& c : kPayments) {
        // The comparison is exact in both directions: 4,791.67 must become 4,792, yet 27,810 / 3
        // must stay 9,270 and not be pushed up a baht by floating-point error.
        EXPECT_EQ(monthly_payment(c.price, c.rate, c.down, c.months), c.monthly) << c.what;
    }
}

// A null argument leaves its key out of the settings, while "" stores the key with an empty value,
// so tests can cover both a missing and a blank setting.
dealer::DealerSettings settings(const char* rate, const char* down, const char* months) {
    dealer::DealerSettings s;
    if (rate) s.emplace(std::string(kRateSetting), rate);
    if (down) s.emplace(std::string(kDownSetting), down);
    if (months) s.emplace(std::string(kMonthsSetting), months);
    return s;
}

TEST(PlanFrom, ReadsTheChoicesSortedOnceEachAndTheLowestPaymentFromThem) {
    auto plan = plan_from(settings(" 2.99 ", "30, 0,10, 10", "48,12 , 24"));
    // This has to stop the test on failure, because the lines below dereference the optional.
    ASSERT_TRUE(plan.has_value());
    EXPECT_DOUBLE_EQ(plan->rate, 2.99);
    // Vectors compare position by position, so this checks the ascending order as well as the
    // dropped second 10.
    EXPECT_EQ(plan->down_percents, (std::vector<int>{0, 10, 30}));
    EXPECT_EQ(plan->months, (std::vector<int>{12, 24, 48}));
    // "From": the largest down payment over the longest term.
    EXPECT_EQ(lowest_monthly(56'900, plan), static_cast<double>(monthly_payment(56'900, 2.99, 30, 48)));
    EXPECT_EQ(lowest_monthly(56'900, std::nullopt), 0);
}

// Each row spoils one setting and keeps the other two usable, so a single bad value must discard
// the whole plan. One bad item is enough to spoil a list, as the gap in "10,,20" shows.
TEST(PlanFrom, AnythingMissingOrOutOfRangeMeansNoEstimates) {
    const struct {
        const char* rate;
        const char* down;
        const char* months;
    } cases[] = {
        {nullptr, "0, 10", "12"}, {"", "0, 10", "12"},      {"0", "0, 10", "12"},   {"51", "0, 10", "12"},
        {"2.999", "0, 10", "12"}, {"2,5", "0, 10", "12"},    {"-3", "0, 10", "12"},  {"abc", "0, 10", "12"},
        {"15", nullptr, "12"},    {"15", "95", "12"},        {"15", "10,,20", "12"}, {"15", "ten", "12"},
        {"15", "0, 10", ""},      {"15", "0, 10", "2"},      {"15", "0, 10", "121"}, {"15", "0", "1,2,3,4,5,6,7,8,9,10,11"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(plan_from(settings(c.rate, c.down, c.months)).has_value())
            << (c.rate ? c.rate : "-") << " | " << (c.down ? c.down : "-") << " | " << (c.months ? c.months : "-");
    }
}

// An empty result means the texts are accepted. Three blank texts pass, spaces counting as blank,
// but one blank beside two filled ones is an error.
TEST(CheckPlanTexts, NamesWhatStaffMustCorrectAndLetsAllEmptyTurnEstimatesOff) {
    EXPECT_EQ(check_plan_texts({"", " ", ""}), "");
    EXPECT_EQ(check_plan_texts({"15", "0, 10, 20", "12, 24"}), "");
    // Only the field's Thai label is looked for, so the rest of the message can be reworded
    // freely.
    EXPECT_NE(check_plan_texts({"", "0, 10", "12"}).find("อัตราดอกเบี้ย"), std::string::npos);
    EXPECT_NE(check_plan_texts({"15", "", "12"}).find("เงินดาวน์"), std::string::npos);
    EXPECT_NE(check_plan_texts({"15", "0", "6, 200"}).find("จำนวนงวด"), std::string::npos);
}

// Rows follow the order of the plan's down payments, and the payments in a row follow its terms,
// so Rows[1].Payments[1] is 30% down over 48 months.
TEST(PlanTable, HoldsEveryDownPaymentWithItsPaymentForEachTerm) {
    const Plan plan{15, {0, 30}, {12, 48}};
    const PlanTable table = plan_table(56'900, plan);
    EXPECT_EQ(table.Months, (std::vector<std::int64_t>{12, 48}));
    ASSERT_EQ(table.Rows.size(), 2u);
    EXPECT_EQ(table.Rows[1].DownPercent, 30);
    EXPECT_EQ(table.Rows[1].DownAmount, 17'070);  // 30% of 56,900
    ASSERT_EQ(table.Rows[1].Payments.size(), 2u);
    EXPECT_EQ(table.Rows[1].Payments[1].Months, 48);
    EXPECT_EQ(table.Rows[1].Payments[1].Monthly, 1'328);
    // The table must agree with the formula itself: 56,900 plus 15% is 65,435, and a twelfth of
    // that rounds up to 5,453.
    EXPECT_EQ(table.Rows[0].Payments[0].Monthly, static_cast<double>(monthly_payment(56'900, 15, 0, 12)));
}

}  // namespace
}  // namespace instalments
