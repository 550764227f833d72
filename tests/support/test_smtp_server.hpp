// The aiosmtpd server of smtp_server.py as a child process on a free loopback port, and
// the messages it has accepted.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace mail_testing {

// Empty when /usr/bin/python3 can import aiosmtpd; otherwise why the tests cannot run.
std::string aiosmtpd_missing();

struct ServerOptions {
    std::filesystem::path cert, key;  // both set: STARTTLS is offered
    std::string user, password;       // user set: AUTH is offered (over TLS only)
    std::vector<std::string> excluded_mechanisms;
    std::uint16_t port = 0;  // 0: a free port
};

class TestSmtpServer {
public:
    // Starts the server with its files below `dir`; ready() says whether it listens.
    TestSmtpServer(const std::filesystem::path& dir, const ServerOptions& options = {});

    bool ready() const { return ready_; }
    std::uint16_t port() const { return port_; }
    // What the server wrote to standard error, for failure messages.
    std::string log() const { return process_->err(); }
    // One record per accepted message, in order: mail_from, rcpt_tos, to, subject,
    // content_type, charset, body, user, mechanism, tls.
    std::vector<nlohmann::json> received() const;

private:
    std::filesystem::path spool_;
    std::uint16_t port_ = 0;
    std::unique_ptr<testing_support::ChildProcess> process_;
    bool ready_ = false;
};

}  // namespace mail_testing
