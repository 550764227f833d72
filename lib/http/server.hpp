// The HTTP/1.1 server: asynchronous accept and I/O on one io_context per hardware thread
// (each connection stays on the one it was handed), keep-alive and pipelining, handlers
// on a worker pool unless they run inline.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "http/limits.hpp"
#include "http/router.hpp"

namespace http {

// Which workers run the blocking handlers of requests without a body. With a database that
// costs only CPU (the embedded one) such a handler waits on nothing but the CPU, so more
// of them at once than there are cores only adds thread switches and memory: a dozen
// catalogue pages of megabytes built side by side took a gigabyte. OnePerCore gives them
// a pool of one worker per core. Requests with a body always go to the shared pool, since
// reading the body waits on the client. (Running them on the I/O threads instead stalls
// the sending of every large page on that thread while another is built.)
enum class BodylessRequests { SharedWorkers, OnePerCore };

class Server {
public:
    explicit Server(const Router& router, limits::Timeouts timeouts = {},
                    BodylessRequests bodyless = BodylessRequests::SharedWorkers);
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
