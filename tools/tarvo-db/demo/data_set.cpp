// The data set's tables, the random source and the date arithmetic of the demo.
#include "data_set.hpp"

#include <fmt/format.h>

namespace demo {

// Columns count only when the name is new; for a table that exists they are ignored, so later
// callers can pass {} to look it up. A name not seen before gets a new empty table even then,
// unlike count(), which adds nothing.
Table& DataSet::table(std::string_view name, std::vector<std::string> columns) {
    for (Table& t : tables)
        if (t.name == name) return t;
    tables.push_back(Table{std::string(name), std::move(columns), {}});
    return tables.back();
}

std::size_t DataSet::count(std::string_view name) const {
    for (const Table& t : tables)
        if (t.name == name) return t.rows.size();
    return 0;
}

// Each call moves the state by a fixed step and mixes a copy of it, so a value depends only on the
// seed and the number of draws before it. One extra draw shifts all that follow.
std::uint64_t Random::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::string Moment::date() const { return fmt::format("{:04}-{:02}-{:02}", year, month, day); }
std::string Moment::time() const { return fmt::format("{:02}:{:02}:{:02}", hour, minute, second); }

namespace {

// Days since 1970-01-01 of a Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(int y, int m, int d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year. So 2025-01-05 has y = 2024 and doy = 310, and the result is 20093.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

std::int64_t Moment::epoch_seconds() const {
    return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

Moment before(const Moment& from, int days, int minutes) {
    std::int64_t t = from.epoch_seconds() - static_cast<std::int64_t>(days) * 86400 - minutes * 60;
    // Rounds down, as plain division would round towards zero and leave a negative time of day
    // before 1970: t = -1 gives day -1 and rest 86399, which is 23:59:59.
    std::int64_t day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    std::int64_t rest = t - day * 86400;
    Moment m{};
    civil_from_days(day, m.year, m.month, m.day);
    m.hour = static_cast<int>(rest / 3600);
    m.minute = static_cast<int>(rest / 60 % 60);
    m.second = static_cast<int>(rest % 60);
    return m;
}

}  // namespace demo
