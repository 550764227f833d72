/*
 * Runs openssl as a child process to write a self-signed certificate and its unencrypted key,
 * waits for it to end, and returns both paths along with an error text.
 */
#include "certificate.hpp"

#include "child_process.hpp"

namespace mail_testing {

Certificate make_certificate(const std::filesystem::path& dir, const std::string& name, const std::string& names) {
    Certificate out{dir / (name + ".pem"), dir / (name + ".key"), {}};
    std::filesystem::path logs = dir / ("openssl-" + name);
    std::filesystem::create_directories(logs);
    testing_support::ChildProcess openssl("/usr/bin/openssl", {}, logs,
                                          {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                           "-nodes", "-days", "2", "-subj", "/CN=" + name, "-addext",
                                           "subjectAltName=" + names, "-keyout", out.key.string(), "-out",
                                           out.cert.string()});
    // The paths are filled in even on failure, so callers must look at error before using them.
    if (openssl.wait_exit() != 0) out.error = "openssl req failed: " + openssl.err();
    return out;
}

}  // namespace mail_testing
