// Self-signed certificates made with the openssl command for the STARTTLS tests.
#pragma once

#include <filesystem>
#include <string>

namespace mail_testing {

struct Certificate {
    std::filesystem::path cert, key;  // PEM files; the certificate is its own CA
    std::string error;                // empty unless openssl failed
};

// A certificate for `names` (a subjectAltName value: "DNS:localhost,IP:127.0.0.1"),
// written as NAME.pem and NAME.key below `dir`.
Certificate make_certificate(const std::filesystem::path& dir, const std::string& name, const std::string& names);

}  // namespace mail_testing
