// Reverses a Content-Encoding in tests: what a browser does with a gzip or brotli body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// The body decoded by its Content-Encoding ("gzip", "br", or empty for none); nullopt
// when it is not valid data of that coding.
std::optional<std::string> decompress(std::string_view body, std::string_view coding);

}  // namespace testing_support
