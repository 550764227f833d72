#include "http/http_date.hpp"

#include <cstring>

namespace http {

std::string format_http_date(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    std::string s(text);
    static const char* const formats[] = {
        "%a, %d %b %Y %H:%M:%S GMT",  // IMF-fixdate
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
