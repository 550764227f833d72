// Instalment estimates as Thai dealers quote them (hire purchase at a flat rate): the
// interest is the financed amount × the yearly rate × the years, the financed amount and
// the interest are spread evenly over the months, and the monthly payment is rounded up to
// the baht:
//
//   down      = price × down% / 100
//   financed  = price − down
//   interest  = financed × rate% / 100 × months / 12
//   monthly   = ⌈(financed + interest) / months⌉
//
// The dealer sets the rate, the down payments and the terms offered in the back office;
// without a rate nothing is shown. "From … a month" is the lowest payment offered: the
// largest down payment over the longest term.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dealer/dealer_settings.hpp"
#include "reflect/record.hpp"

namespace instalments {

inline constexpr std::string_view kRateSetting = "instalment_rate";
inline constexpr std::string_view kDownSetting = "instalment_down_percents";
inline constexpr std::string_view kMonthsSetting = "instalment_months";

struct Plan {
    double rate = 0;                  // flat yearly interest, percent
    std::vector<int> down_percents;   // ascending
    std::vector<int> months;          // ascending
};

// The monthly payment in whole baht.
std::int64_t monthly_payment(double price, double rate, int down_percent, int months);

// The plan the settings hold, or nothing when no valid rate and terms are set.
std::optional<Plan> plan_from(const dealer::DealerSettings& settings);

// "From … a month" of a price under a plan, in whole baht: 0 for no plan or a price of 0
// or less.
double lowest_monthly(double price, const std::optional<Plan>& plan);

// The settings' texts checked as staff send them: an empty result when they make a plan
// (or all three are empty: no estimates), else a Thai message naming what is wrong.
struct PlanTexts {
    std::string rate;           // "2.99"
    std::string down_percents;  // "0, 10, 20"
    std::string months;         // "12, 24, 36"
};
std::string check_plan_texts(const PlanTexts& texts);

// What the model page shows: every down payment offered with its payment for each term.
// Amounts in whole baht, held as numbers of money like prices.
struct Payment {
    std::int64_t Months = 0;
    double Monthly = 0;
};
TARVO_RECORD(Payment, Months, Monthly)
struct DownRow {
    std::int64_t DownPercent = 0;
    double DownAmount = 0;  // rounded up to the baht
    std::vector<Payment> Payments;
};
TARVO_RECORD(DownRow, DownPercent, DownAmount, Payments)
struct PlanTable {
    double Rate = 0;
    std::vector<std::int64_t> Months;
    std::vector<DownRow> Rows;
};
TARVO_RECORD(PlanTable, Rate, Months, Rows)
PlanTable plan_table(double price, const Plan& plan);

}  // namespace instalments
