// Runs an http::Server on a thread for the length of a test.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "http/router.hpp"
#include "http/server.hpp"

namespace testing_support {

class ServerThread {
public:
    // Listens on 127.0.0.1 with a free port and serves the router until destroyed;
    // `configure` may set the server up before it runs.
    explicit ServerThread(const http::Router& router, http::limits::Timeouts timeouts = {},
                          http::BodylessRequests bodyless = http::BodylessRequests::SharedWorkers,
                          const std::function<void(http::Server&)>& configure = {});
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    std::uint16_t port() const { return port_; }
    http::Server& server() { return *server_; }
    // Waits until the server's run() has returned (after a graceful stop); false when it
    // is still running after `limit`.
    bool wait_stopped(std::chrono::milliseconds limit);

private:
    std::unique_ptr<http::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopped_{false};
};

}  // namespace testing_support
