// What the server has answered, for a Prometheus scrape: answers per route and status,
// and how long they took, counted per I/O thread so that counting costs no contention.
//
//   http::Metrics metrics;
//   http::Server server(router, {}, http::BodylessRequests::SharedWorkers, &metrics);
//   ... metrics.prometheus()   // "http_requests_total{route="/api/branches",status="200"} 12" ...
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace http {

class Metrics {
public:
    // Upper bounds of the latency buckets, in seconds (the last bucket is +Inf).
    static constexpr std::array<double, 11> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0};

    // Called by the server once it knows its routes and threads.
    void configure(std::vector<std::string> routes, std::size_t shards);
    // One answer: by the I/O thread `shard`, for route `route` (or none: a redirect, no
    // route), with its status and the time from its head to its last byte written.
    void record(std::size_t shard, std::size_t route, int status, std::chrono::nanoseconds took);
    // The counts in the Prometheus text format (http_requests_total,
    // http_request_duration_seconds); empty before configure().
    std::string prometheus() const;

private:
    // Status classes that are counted: every 1xx..5xx code lands in one of these slots.
    static constexpr int kStatuses = 500;  // 100..599
    struct RouteCounts {
        std::array<std::atomic<std::uint64_t>, kStatuses> by_status{};
        std::array<std::atomic<std::uint64_t>, kBuckets.size() + 1> by_bucket{};
        std::atomic<std::uint64_t> nanos{0};
    };
    struct Shard {
        std::vector<std::unique_ptr<RouteCounts>> routes;  // one more than routes_: none
    };
    std::vector<std::string> routes_;
    std::vector<Shard> shards_;
};

}  // namespace http
