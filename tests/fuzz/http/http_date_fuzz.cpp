// Fuzzes the HTTP date reader against the strptime reading it replaced: any text, the
// same answer.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "http/http_date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::time_t> expected;
    for (const char* format : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        std::tm tm{};
        const char* end = strptime(text.c_str(), format, &tm);
        if (end && *end == '\0') {
            expected = timegm(&tm);
            break;
        }
    }
    if (http::parse_http_date(text) != expected) std::abort();
    return 0;
}
