/*
 * Binds the server on the constructing thread and runs its loop on a second one, so the port is
 * readable as soon as the constructor returns. The destructor undoes this in the order stop, join,
 * free.
 */
#include "server_thread.hpp"

#include <stdexcept>

namespace testing_support {

ServerThread::ServerThread(const http::Router& router, http::limits::Timeouts timeouts,
                           http::BodylessRequests bodyless, const std::function<void(http::Server&)>& configure)
    : server_(std::make_unique<http::Server>(router, timeouts, bodyless)) {
    if (configure) configure(*server_);
    std::string error = server_->listen("127.0.0.1:0");
    if (!error.empty()) throw std::runtime_error(error);
    port_ = server_->port();
    thread_ = std::thread([this] {
        server_->run();
        stopped_ = true;
    });
}

bool ServerThread::wait_stopped(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopped_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return stopped_;
}

ServerThread::~ServerThread() {
    server_->stop();
    thread_.join();
    // The thread works on the server until run() returns, so it is freed only after the join.
    server_.reset();
}

}  // namespace testing_support
