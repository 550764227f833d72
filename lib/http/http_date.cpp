#include "http/http_date.hpp"

#include <cstdint>
#include <cstring>

namespace http {

namespace {

constexpr const char* kDayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* kMonthNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Index of a three-letter name in the table (any letter case), -1 when none.
template <std::size_t N>
int name_index(const char* text, const char* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (lower(text[0]) == names[i][0] && lower(text[1]) == names[i][1] && lower(text[2]) == names[i][2])
            return static_cast<int>(i);
    return -1;
}

bool two_digits(const char* p, int& out) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
    out = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date; out-of-range days roll over the
// way timegm rolls them (31 February is 3 March).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// IMF-fixdate, the form every current client sends, read without strptime: strptime
// walks the locale's day and month names and cost more than the rest of a cached file
// response. Accepts exactly what the strptime form below accepts for this shape.
std::optional<std::time_t> parse_fixdate(std::string_view s) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (s.size() != 29 || s[3] != ',' || s[4] != ' ' || s[7] != ' ' || s[11] != ' ' || s[16] != ' ' ||
        s[19] != ':' || s[22] != ':' || s[25] != ' ' || s.substr(26) != "GMT")
        return std::nullopt;
    const char* p = s.data();
    int day, month, century, year2, hour, minute, second;
    if (name_index(p, kDayNames) < 0) return std::nullopt;
    if ((month = name_index(p + 8, kMonthNames)) < 0) return std::nullopt;
    if (!two_digits(p + 5, day) || !two_digits(p + 12, century) || !two_digits(p + 14, year2) ||
        !two_digits(p + 17, hour) || !two_digits(p + 20, minute) || !two_digits(p + 23, second))
        return std::nullopt;
    if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61) return std::nullopt;
    std::int64_t days = days_from_civil(century * 100 + year2, static_cast<unsigned>(month + 1),
                                        static_cast<unsigned>(day));
    return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

}  // namespace

std::string format_http_date(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (auto t = parse_fixdate(text)) return t;
    std::string s(text);
    static const char* const formats[] = {
        "%a, %d %b %Y %H:%M:%S GMT",  // IMF-fixdate, in shapes the quick reader does not take
        "%A, %d-%b-%y %H:%M:%S GMT",  // RFC 850
        "%a %b %e %H:%M:%S %Y",       // asctime
    };
    for (const char* f : formats) {
        std::tm tm{};
        const char* end = strptime(s.c_str(), f, &tm);
        if (end && *end == '\0') return timegm(&tm);
    }
    return std::nullopt;
}

}  // namespace http
