/*
 * Makes short hex digests of content and looks for one in a query string.
 */
#include "http/fingerprint.hpp"

#include <openssl/evp.h>

namespace http {

std::string fingerprint(std::string_view content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On failure the result is empty, which names_fingerprint never matches.
    if (EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, so 8 bytes make 16.
    for (std::size_t i = 0; i < kFingerprintDigits / 2 && i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

bool names_fingerprint(std::string_view query, std::string_view fingerprint) {
    if (fingerprint.empty()) return false;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        if (pair.starts_with("v=") && pair.substr(2) == fingerprint) return true;
        // Without this break, npos + 1 would wrap to 0 and the loop would never advance.
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace http
