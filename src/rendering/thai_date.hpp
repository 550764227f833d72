// Dates and times as Thai pages show them: Thai month names, Buddhist-era years, the
// clock with "น.", and the forms in which the server writes its clock to the database.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "sql/value.hpp"

namespace rendering {

// Month names, January first: thaiMonthNames[0] is มกราคม.
extern const std::array<std::string_view, 12> thaiMonthNames;

// The Buddhist-era year of a Gregorian year (2024 is 2567).
constexpr int thai_year(int gregorian_year) { return gregorian_year + 543; }

using StoredTime = std::optional<sql::DateTime>;

// "5 มกราคม 2567"; empty when absent (NULL, or a year of 1 or less).
std::string thai_long_date(const StoredTime& value);
// "14:05:09 น."; empty when NULL or the zero instant (0001-01-01 00:00:00, which is what
// a time-of-day column holding midnight reads as).
std::string thai_clock_time(const StoredTime& value);
// "14:05 น."; absent as for thai_clock_time.
std::string thai_short_clock_time(const StoredTime& value);
// "14:05"; empty only when NULL, so midnight shows as 00:00.
std::string plain_clock_time(const StoredTime& value);

// Dates and times stored as text ("2026-11-26", "18:01:00", "2026-11-26 18:01:00", as the
// back office writes its edit stamps) in the Thai forms: "26 พฤศจิกายน 2569",
// "18:01:00 น.", "26 พฤศจิกายน 2569 18:01:00 น.". A text that is no such date or time is
// given back unchanged, so nothing a row holds is hidden.
std::string thai_date_text(std::string_view text);
std::string thai_time_text(std::string_view text);

// A stored value as a date field and a time field take it: "2025-01-05", "14:05:09";
// empty when NULL (and the date also when the year is 1 or less, as for thai_long_date).
std::string field_date(const StoredTime& value);
std::string field_time(const StoredTime& value);

// A local time of the server's clock as a stored value.
sql::DateTime from_local_time(const std::tm& local);
// The server's local date and time as written to the database: "2025-01-05", "14:05:09".
std::string storage_date(const std::tm& local);
std::string storage_time(const std::tm& local);

}  // namespace rendering
