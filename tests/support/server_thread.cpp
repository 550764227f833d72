#include "server_thread.hpp"

#include <stdexcept>

namespace testing_support {

ServerThread::ServerThread(const http::Router& router, http::limits::Timeouts timeouts,
                           http::BodylessRequests bodyless)
    : server_(std::make_unique<http::Server>(router, timeouts, bodyless)) {
    std::string error = server_->listen("127.0.0.1:0");
    if (!error.empty()) throw std::runtime_error(error);
    port_ = server_->port();
    thread_ = std::thread([this] { server_->run(); });
}

ServerThread::~ServerThread() {
    server_->stop();
    thread_.join();
    server_.reset();
}

}  // namespace testing_support
