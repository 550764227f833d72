// The HTTP/1.1 server: asynchronous accept and I/O on a few threads, keep-alive and
// pipelining, handlers on a worker pool.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "http/limits.hpp"
#include "http/router.hpp"

namespace http {

class Server {
public:
    explicit Server(const Router& router, limits::Timeouts timeouts = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens on "host:port" (":9901" means every interface; port 0 picks a
    // free one). Returns an error text, empty on success.
    std::string listen(std::string_view address);
    // The port actually bound.
    unsigned short port() const;
    // Serves until stop() is called or the listener fails. Returns the listener's error
    // text, or empty after stop().
    std::string run();
    void stop();

    struct Impl;  // the io_context, acceptor, worker pool and open connections

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace http
