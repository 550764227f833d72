// HTTP dates (IMF-fixdate, "Mon, 02 Jan 2006 15:04:05 GMT") written and read.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

std::string format_http_date(std::time_t t);
// Accepts IMF-fixdate and the two obsolete forms (RFC 850, asctime).
std::optional<std::time_t> parse_http_date(std::string_view text);

}  // namespace http
