// The HTTP/1.1 server: asynchronous accept and I/O on one io_context per hardware thread
// (each connection stays on the one it was handed), keep-alive and pipelining, handlers
// on a worker pool unless they run inline.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/limits.hpp"
#include "http/metrics.hpp"
#include "http/router.hpp"

namespace http {

// Where the blocking handlers of requests without a body run. Requests with a body always
// go to the shared worker pool, since reading the body waits on the client.
// - SharedWorkers: on the shared pool too (a database across the network: handlers wait
//   on it, many at once).
// - CpuBound: the handlers wait on nothing but the CPU (the embedded database). A handler
//   runs on its connection's I/O thread, which saves the hand-over to a worker and back,
//   a good part of a small page's cost. A path whose handler takes more than
//   limits::kSlowInline of CPU there limits::kSlowRuns times in a row goes from then on
//   to a pool of one worker per core: on the I/O thread a large page would hold up the
//   sending of every other answer of that thread, and more large pages at once than
//   cores only add memory (a dozen catalogue pages built at once on the shared pool took
//   a gigabyte).
enum class BodylessRequests { SharedWorkers, CpuBound };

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
    // True when only this machine can connect: the socket is bound to a loopback address.
    bool loopback_only() const;
    // The most handlers that can run at once, on every thread that runs them (the workers,
    // and for CpuBound requests the I/O threads and their pool too): as many as may hold a
    // database connection at one time.
    unsigned handler_threads() const;
    // Listens on a socket that is already bound and listening, inherited from a service
    // manager (systemd's socket activation passes it as descriptor 3). Returns an error
    // text, empty on success.
    std::string adopt(int fd);
    // Counts every answer into `metrics` (which must outlive the server); before run().
    void observe(Metrics& metrics);
    // Peers whose X-Forwarded-For names the client (the reverse proxy's addresses); the
    // client's address then stands in request.remote. Before run(); an error text, or empty.
    std::string trust_proxies(const std::vector<std::string>& addresses);
    // Serves until stop() is called or the listener fails. Returns the listener's error
    // text, or empty after a stop.
    std::string run();
    // Closes everything at once.
    void stop();
    // Stops accepting, lets every request in progress finish its answer (idle connections
    // close at once), and closes what is left after `grace`; run() then returns. Safe to
    // call from any thread, a signal-waiting one included.
    void stop_gracefully(std::chrono::milliseconds grace);

    struct Impl;  // the io_context, acceptor, worker pool and open connections

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace http
