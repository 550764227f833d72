// A file's fingerprint: the first 16 hex digits of the SHA-256 of its content. Pages name
// assets as "/assets/x.css?v=FINGERPRINT"; an answer to such an address is cached for a
// year, since the address changes with the content.
#pragma once

#include <string>
#include <string_view>

namespace http {

inline constexpr std::size_t kFingerprintDigits = 16;

std::string fingerprint(std::string_view content);

// True when the query string holds "v=" followed by exactly this fingerprint.
bool names_fingerprint(std::string_view query, std::string_view fingerprint);

}  // namespace http
