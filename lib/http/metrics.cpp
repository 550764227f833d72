// Counting answers per thread and summing the threads for a scrape.
#include "http/metrics.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace http {

// Rebuilds every counter from zero. It takes no lock, so it must not overlap with record() or
// prometheus(), which read the same vectors.
void Metrics::configure(std::vector<std::string> routes, std::size_t shards) {
    routes_ = std::move(routes);
    shards_.resize(shards);
    for (Shard& shard : shards_) {
        shard.routes.clear();
        // The `<=` makes one slot more than there are routes; the last takes answers without a
        // route.
        for (std::size_t i = 0; i <= routes_.size(); ++i) shard.routes.push_back(std::make_unique<RouteCounts>());
    }
}

void Metrics::record(std::size_t shard, std::size_t route, int status, std::chrono::nanoseconds took) {
    // Before configure() there are no shards, so the answer is simply not counted.
    if (shard >= shards_.size()) return;
    // With 3 routes the slots are 0 to 3, and a route index of 7 lands in 3.
    RouteCounts& counts = *shards_[shard].routes[std::min(route, routes_.size())];
    // 404 goes to slot 304. A status outside 100 to 599 is counted at the nearer end, which keeps
    // the index inside the array.
    const int slot = std::clamp(status, 100, 599) - 100;
    counts.by_status[static_cast<std::size_t>(slot)].fetch_add(1, std::memory_order_relaxed);
    const double seconds = std::chrono::duration<double>(took).count();
    // Finds the first bound not below the time, so a time equal to a bound belongs to its bucket:
    // 0.003 s goes to index 3 (0.005). Above 1.0 the index is 11, the extra slot.
    const std::size_t bucket =
        static_cast<std::size_t>(std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
    counts.by_bucket[bucket].fetch_add(1, std::memory_order_relaxed);
    counts.nanos.fetch_add(static_cast<std::uint64_t>(took.count()), std::memory_order_relaxed);
}

namespace {
// A label value as the text format writes it: backslash, double quote and newline escaped.
std::string label(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}
}  // namespace

std::string Metrics::prometheus() const {
    if (shards_.empty()) return {};
    std::string out =
        "# HELP http_requests_total Answers sent, by route pattern and status.\n"
        "# TYPE http_requests_total counter\n";
    // Collected apart from the totals so that each metric's lines stay together under its own
    // header.
    std::string durations =
        "# HELP http_request_duration_seconds Time from a request's head to its answer's last byte.\n"
        "# TYPE http_request_duration_seconds histogram\n";
    for (std::size_t r = 0; r <= routes_.size(); ++r) {
        const std::string route = label(r < routes_.size() ? routes_[r] : "none");
        std::array<std::uint64_t, kStatuses> statuses{};
        std::array<std::uint64_t, kBuckets.size() + 1> buckets{};
        std::uint64_t nanos = 0;
        // Counters may move while they are summed, so a scrape can include an answer's status but
        // not yet its time.
        for (const Shard& shard : shards_) {
            const RouteCounts& counts = *shard.routes[r];
            for (std::size_t i = 0; i < statuses.size(); ++i) statuses[i] += counts.by_status[i].load(std::memory_order_relaxed);
            for (std::size_t i = 0; i < buckets.size(); ++i) buckets[i] += counts.by_bucket[i].load(std::memory_order_relaxed);
            nanos += counts.nanos.load(std::memory_order_relaxed);
        }
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < statuses.size(); ++i) {
            if (statuses[i] == 0) continue;
            out += fmt::format("http_requests_total{{route=\"{}\",status=\"{}\"}} {}\n", route, i + 100, statuses[i]);
            total += statuses[i];
        }
        if (total == 0) continue;
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            // Each `le` bucket includes the faster ones: stored counts of 2, 3, 1 are written as
            // 2, 5, 6.
            cumulative += buckets[i];
            durations += fmt::format("http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}\n", route,
                                     kBuckets[i], cumulative);
        }
        // This and the count line both use the sum of the statuses, so they agree within a scrape.
        durations += fmt::format("http_request_duration_seconds_bucket{{route=\"{}\",le=\"+Inf\"}} {}\n", route, total);
        durations += fmt::format("http_request_duration_seconds_sum{{route=\"{}\"}} {:.6f}\n", route, nanos / 1e9);
        durations += fmt::format("http_request_duration_seconds_count{{route=\"{}\"}} {}\n", route, total);
    }
    return out + durations;
}

}  // namespace http
