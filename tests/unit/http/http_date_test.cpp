// HTTP dates: the quick IMF-fixdate reader must agree with the strptime reading it
// replaces, on well-formed dates and on the odd ones clients send.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "http/http_date.hpp"

namespace {

std::optional<std::time_t> strptime_reading(const std::string& s) {
    for (const char* f : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        std::tm tm{};
        const char* end = strptime(s.c_str(), f, &tm);
        if (end && *end == '\0') return timegm(&tm);
    }
    return std::nullopt;
}

TEST(HttpDate, ReadsBackWhatItWritesOverFourCenturies) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> seconds(-2208988800LL, 32503680000LL);  // 1900 to 3000
    for (int i = 0; i < 20000; ++i) {
        std::time_t t = static_cast<std::time_t>(seconds(random));
        std::string text = http::format_http_date(t);
        ASSERT_EQ(http::parse_http_date(text), t) << text;
    }
    EXPECT_EQ(http::format_http_date(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(HttpDate, AgreesWithStrptimeOnOddInput) {
    const char* cases[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",
        "sun, 06 nov 1994 08:49:37 GMT",   // letter case of names is free
        "SUN, 06 NOV 1994 08:49:37 GMT",
        "Mon, 06 Nov 1994 08:49:37 GMT",   // a wrong weekday is not checked
        "Sun, 31 Feb 2001 00:00:00 GMT",   // rolls over into March
        "Sun, 29 Feb 2000 23:59:60 GMT",   // leap second
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 32 Nov 1994 08:49:37 GMT",
        "Sun, 00 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nox 1994 08:49:37 GMT",
        "Sux, 06 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 UTC",
        "Sun, 6 Nov 1994 08:49:37 GMT",    // one-digit day: not fixdate, strptime takes it
        "Sun,  06 Nov 1994 08:49:37 GMT",
        "Sunday, 06-Nov-94 08:49:37 GMT",  // RFC 850
        "Sun Nov  6 08:49:37 1994",        // asctime
        "Sun, 06 Nov 1994 08:49:37 GMT ",
        "Sun, 06 Nov 1994 0a:49:37 GMT",
        "Sun, 06 Nov 0000 08:49:37 GMT",
        "",
        "yesterday",
    };
    for (const char* c : cases) EXPECT_EQ(http::parse_http_date(c), strptime_reading(c)) << '"' << c << '"';
}

}  // namespace
