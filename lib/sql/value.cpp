// Conversions between cell kinds and the date/time forms that databases print.
#include "sql/value.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace sql {
namespace {

// Turns a cell of whatever kind into text, an integer, a number or a DateTime, and a DateTime back
// into text. Each to_ function on a Value answers nullopt when the cell is null or does not
// convert, so callers cannot tell the two apart from the result. Text is trimmed of surrounding
// blanks and must then be consumed to its end. Dates pass from to_datetime() to parse_datetime(),
// which reads the date part itself and leaves the time of day to parse_clock().
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Reads exactly `digits` decimal digits at `pos`, advancing it.
bool read_fixed(std::string_view text, std::size_t& pos, int digits, int& out) {
    // On failure neither `pos` nor `out` changes; both are set only after every digit has been
    // accepted.
    if (pos + digits > text.size()) return false;
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    out = value;
    return true;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table; parse_datetime() tests the month first and
// relies on || stopping there.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

// "HH:MM[:SS[.fraction]]" from `pos` to the end of the text.
bool parse_clock(std::string_view text, std::size_t pos, DateTime& out) {
    // Fields are written into `out` as they are read, so after a false result it may be half
    // filled and must be dropped, as parse_datetime() does. The size test before each text[pos++]
    // keeps the index inside the text.
    if (!read_fixed(text, pos, 2, out.hour) || pos >= text.size() || text[pos++] != ':' ||
        !read_fixed(text, pos, 2, out.minute)) {
        return false;
    }
    if (pos < text.size()) {
        if (text[pos++] != ':' || !read_fixed(text, pos, 2, out.second)) return false;
        if (pos < text.size()) {
            if (text[pos++] != '.') return false;
            int digits = 0;
            long long nanos = 0;
            // At most nine digits are taken; a tenth leaves `pos` short of the end, and the text
            // is refused rather than rounded.
            while (pos < text.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(text[pos]))) {
                nanos = nanos * 10 + (text[pos++] - '0');
                ++digits;
            }
            if (digits == 0 || pos != text.size()) return false;
            // Scales the fraction to nanoseconds: ".25" is read as 25 with two digits, and seven
            // more zeros make it 250000000.
            for (; digits < 9; ++digits) nanos *= 10;
            out.nanos = static_cast<int>(nanos);
        }
    }
    // read_fixed() admits no sign, so only the upper bounds need testing. 23:59:59 is the last
    // whole second accepted; 24:00 and a leap second :60 are refused.
    return out.hour < 24 && out.minute < 60 && out.second < 60;
}

}  // namespace

std::string to_string(const DateTime& v) {
    std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", v.year, v.month, v.day,
                                   v.hour, v.minute, v.second);
    // The fraction is padded to nine digits so its place value survives: 5000000 nanoseconds print
    // as ".005000000", which parse_clock() reads back to the same number.
    if (v.nanos != 0) text += fmt::format(".{:09}", v.nanos);
    return text;
}

std::optional<DateTime> parse_datetime(std::string_view text) {
    text = trim_blanks(text);
    DateTime out;
    std::size_t pos = 0;
    // A colon at index 2 marks a time with no date, such as "08:30"; the date fields then keep the
    // defaults of DateTime. No date form gets here, since its third character is a digit or a
    // dash.
    if (text.size() >= 5 && text[2] == ':') {
        if (!parse_clock(text, 0, out)) return std::nullopt;
        return out;
    }
    // Years before 1000 come from some drivers with fewer digits ("1-01-01", "999-12-31").
    std::size_t year_digits = 0;
    // Counts the year's digits up to four, so that read_fixed() can be given the exact width: 3
    // for "999-12-31". A fifth digit would stand where the dash is required and fail the parse.
    while (year_digits < 4 && year_digits < text.size() && std::isdigit(static_cast<unsigned char>(text[year_digits]))) {
        ++year_digits;
    }
    if (year_digits == 0 || !read_fixed(text, pos, static_cast<int>(year_digits), out.year) || pos >= text.size() ||
        text[pos++] != '-' ||
        !read_fixed(text, pos, 2, out.month) || pos >= text.size() || text[pos++] != '-' ||
        !read_fixed(text, pos, 2, out.day)) {
        return std::nullopt;
    }
    // Checks the day against its own month: 2024-02-29 passes, 2023-02-29 does not.
    if (out.year < 1 || out.month < 1 || out.month > 12 || out.day < 1 ||
        out.day > days_in_month(out.year, out.month)) {
        return std::nullopt;
    }
    if (pos == text.size()) return out;
    // Once a separator is present a clock must follow, so "2024-01-05T" is refused. Trailing
    // blanks were already trimmed.
    if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
    if (!parse_clock(text, pos + 1, out)) return std::nullopt;
    return out;
}

std::optional<std::string> to_text(const Value& value) {
    struct Visitor {
        std::optional<std::string> operator()(Null) const { return std::nullopt; }
        std::optional<std::string> operator()(const std::string& v) const { return v; }
        std::optional<std::string> operator()(std::int64_t v) const { return std::to_string(v); }
        // fmt's default form is the shortest text that reads back as the same double.
        std::optional<std::string> operator()(double v) const { return fmt::format("{}", v); }
    };
    return std::visit(Visitor{}, value);
}

std::optional<std::int64_t> to_integer(const Value& value) {
    struct Visitor {
        std::optional<std::int64_t> operator()(Null) const { return std::nullopt; }
        std::optional<std::int64_t> operator()(std::int64_t v) const { return v; }
        std::optional<std::int64_t> operator()(double v) const {
            // Only a whole number that fits: a price of 12.5 is no integer.
            if (!std::isfinite(v) || v != std::trunc(v) || v < -9.2233720368547758e18 ||
                v >= 9.2233720368547758e18) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(v);
        }
        std::optional<std::int64_t> operator()(const std::string& v) const {
            std::string_view text = trim_blanks(v);
            // std::from_chars accepts a leading minus but no plus, so the plus is removed first.
            if (!text.empty() && text.front() == '+') text.remove_prefix(1);
            std::int64_t out = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            // Requiring `end` at the end of the text stops "12abc" from counting as 12.
            if (ec == std::errc{} && end == text.data() + text.size() && !text.empty()) return out;
            // Drivers that print every expression column as text give "12.0" for a whole
            // number computed in floating point.
            double number = 0;
            auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (dec == std::errc{} && dend == text.data() + text.size() && !text.empty()) {
                // Reuses the double rule above, so "12.5" gives nullopt. "9223372036854775808",
                // too large for the integer parse, also comes here and is turned away by the upper
                // bound.
                return (*this)(number);
            }
            return std::nullopt;
        }
    };
    return std::visit(Visitor{}, value);
}

std::optional<double> to_number(const Value& value) {
    struct Visitor {
        std::optional<double> operator()(Null) const { return std::nullopt; }
        // Integers beyond 2^53 in size may be rounded, as a double cannot hold them all.
        std::optional<double> operator()(std::int64_t v) const { return static_cast<double>(v); }
        std::optional<double> operator()(double v) const { return v; }
        std::optional<double> operator()(const std::string& v) const {
            std::string_view text = trim_blanks(v);
            if (!text.empty() && text.front() == '+') text.remove_prefix(1);
            double out = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
            if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
                return std::nullopt;
            }
            return out;
        }
    };
    return std::visit(Visitor{}, value);
}

std::optional<DateTime> to_datetime(const Value& value) {
    // Only text can hold a date; a number is never read as one.
    if (const auto* text = std::get_if<std::string>(&value)) return parse_datetime(*text);
    return std::nullopt;
}

}  // namespace sql
