// Values that go into statements (parameters) and come out of them (cells), and the
// conversions between the kinds that the reading code asks for.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sql {

using Null = std::monostate;
inline constexpr Null null{};

// One parameter or one cell: NULL, text (UTF-8), 64-bit integer or double.
using Value = std::variant<Null, std::string, std::int64_t, double>;
// Parameters are positional: the marker @pN takes params[N-1].
using Param = Value;
using Params = std::vector<Param>;

// A point in time as the database gives it. A DATE reads as that day at 00:00; a
// time-of-day reads as that clock time on 0001-01-01.
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanos = 0;

    auto operator<=>(const DateTime&) const = default;
};

// "YYYY-MM-DD HH:MM:SS" plus ".fffffffff" when there are nanoseconds.
std::string to_string(const DateTime& value);

// Parses the forms databases print: "YYYY-MM-DD" (a year before 1000 also with fewer
// digits, "1-01-01"), "YYYY-MM-DD HH:MM[:SS[.fraction]]" (or
// with "T"), and a clock time "HH:MM[:SS[.fraction]]". Nothing else; invalid dates fail.
std::optional<DateTime> parse_datetime(std::string_view text);

// Conversions of a cell to the kinds a reader asks for. A NULL converts to nothing; a
// value that cannot be converted (the text "abc" as an integer) converts to nothing.
std::optional<std::string> to_text(const Value& value);
std::optional<std::int64_t> to_integer(const Value& value);
std::optional<double> to_number(const Value& value);
std::optional<DateTime> to_datetime(const Value& value);

inline bool is_null(const Value& value) { return std::holds_alternative<Null>(value); }

}  // namespace sql
