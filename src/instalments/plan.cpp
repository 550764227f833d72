/*
 * Reads the dealer's instalment settings and works out monthly payments at a flat rate. plan_from
 * and check_plan_texts share the same parsers, so three texts that pass the check also make a
 * plan, while three blank ones pass and mean no plan. The parsers hand on lists that are sorted,
 * free of repeats and not empty, and the calculations rely on that.
 */
#include "instalments/plan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/text.hpp"

namespace instalments {

namespace {

// The messages in check_plan_texts spell these limits out as text, so a change here needs one
// there.
constexpr double kHighestRate = 50;
constexpr int kHighestDown = 90;
constexpr int kShortestTerm = 3;
constexpr int kLongestTerm = 120;
constexpr std::size_t kMostChoices = 10;

// Whole baht, rounded up; a value a hair above a whole baht through floating point
// (1000.0000000001) is that baht.
std::int64_t baht_up(double amount) { return static_cast<std::int64_t>(std::ceil(amount - 1e-6)); }

// "0, 10, 20" as numbers, ascending and each once; nothing when a part is no whole number
// in [low, high] or there are none or too many.
std::optional<std::vector<int>> whole_numbers(std::string_view text, int low, int high) {
    std::vector<int> out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text::trim_space(text.substr(0, comma));
        // A comma at the very end leaves nothing to read and is tolerated: "0,10," gives 0 and 10.
        // An empty part in the middle, as in "0,,10", is refused.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        int value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || value < low || value > high) {
            return std::nullopt;
        }
        out.push_back(value);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    // Counted after repeats are gone, so eleven entries with one repeated still pass.
    if (out.empty() || out.size() > kMostChoices) return std::nullopt;
    return out;
}

// "2.99": a rate above 0 and at most kHighestRate with at most two decimals.
std::optional<double> rate_of(std::string_view text) {
    text = text::trim_space(text);
    const std::size_t dot = text.find('.');
    if (text.empty() || (dot != std::string_view::npos && text.size() - dot - 1 > 2)) return std::nullopt;
    // from_chars would also take "1e1", "inf" or "nan", so only digits and dots go through. A
    // second dot, as in "1..2", stops the parse early and fails the end check below.
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
    }
    double rate = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rate);
    if (ec != std::errc{} || end != text.data() + text.size() || !(rate > 0) || rate > kHighestRate) {
        return std::nullopt;
    }
    return rate;
}

// A missing setting reads as empty text, which both parsers refuse. The view points into the
// settings and must not outlive them.
std::string_view value_of(const dealer::DealerSettings& settings, std::string_view name) {
    auto found = settings.find(name);
    return found == settings.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace

// Interest is charged on the whole financed sum for the full term, not on a falling balance. For
// 600,000 at 2.99% with 25% down over 60 months, 450,000 is financed, interest is 67,275, and
// 517,275 / 60 = 8,621.25 becomes 8,622.
std::int64_t monthly_payment(double price, double rate, int down_percent, int months) {
    if (price <= 0 || months <= 0) return 0;
    const double financed = price - price * down_percent / 100.0;
    const double interest = financed * rate / 100.0 * months / 12.0;
    return baht_up((financed + interest) / months);
}

std::optional<Plan> plan_from(const dealer::DealerSettings& settings) {
    auto rate = rate_of(value_of(settings, kRateSetting));
    auto down = whole_numbers(value_of(settings, kDownSetting), 0, kHighestDown);
    auto months = whole_numbers(value_of(settings, kMonthsSetting), kShortestTerm, kLongestTerm);
    if (!rate || !down || !months) return std::nullopt;
    return Plan{*rate, std::move(*down), std::move(*months)};
}

double lowest_monthly(double price, const std::optional<Plan>& plan) {
    if (!plan) return 0;
    // The last entries are the largest down payment and the longest term. At a flat rate the
    // interest per month does not depend on the term, so spreading the sum over more months only
    // lowers the payment.
    return static_cast<double>(monthly_payment(price, plan->rate, plan->down_percents.back(), plan->months.back()));
}

std::string check_plan_texts(const PlanTexts& texts) {
    // Leaving all three blank is allowed; with only some filled in, the first blank or bad one
    // gives the message.
    const bool none = text::trim_space(texts.rate).empty() && text::trim_space(texts.down_percents).empty() &&
                      text::trim_space(texts.months).empty();
    if (none) return {};
    if (!rate_of(texts.rate)) return "อัตราดอกเบี้ยต้องเป็นตัวเลขมากกว่า 0 ถึง 50 (ทศนิยมไม่เกิน 2 ตำแหน่ง)";
    if (!whole_numbers(texts.down_percents, 0, kHighestDown)) {
        return "เงินดาวน์ต้องเป็นเปอร์เซ็นต์ 0 ถึง 90 คั่นด้วยจุลภาค (ไม่เกิน 10 ตัวเลือก)";
    }
    if (!whole_numbers(texts.months, kShortestTerm, kLongestTerm)) {
        return "จำนวนงวดต้องเป็นเดือน 3 ถึง 120 คั่นด้วยจุลภาค (ไม่เกิน 10 ตัวเลือก)";
    }
    return {};
}

PlanTable plan_table(double price, const Plan& plan) {
    PlanTable table;
    table.Rate = plan.rate;
    for (int m : plan.months) table.Months.push_back(m);
    for (int down : plan.down_percents) {
        // The down payment shown is rounded up, but the payments start from the exact percentage:
        // 10% of 599,999 shows as 60,000 while 539,999.1 is financed.
        DownRow row{down, static_cast<double>(baht_up(price * down / 100.0)), {}};
        // Follows the order of table.Months, so payments line up with their columns.
        for (int m : plan.months) {
            row.Payments.push_back({m, static_cast<double>(monthly_payment(price, plan.rate, down, m))});
        }
        table.Rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace instalments
