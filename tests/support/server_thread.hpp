// Runs an http::Server on a thread for the length of a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "http/router.hpp"
#include "http/server.hpp"

namespace testing_support {

class ServerThread {
public:
    // Listens on 127.0.0.1 with a free port and serves the router until destroyed.
    explicit ServerThread(const http::Router& router, http::limits::Timeouts timeouts = {},
                          http::BodylessRequests bodyless = http::BodylessRequests::SharedWorkers);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    std::uint16_t port() const { return port_; }

private:
    std::unique_ptr<http::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
};

}  // namespace testing_support
