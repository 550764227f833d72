// What a load balancer and a monitoring system ask a running server:
//   /healthz  the process answers (200 "ok");
//   /readyz   the database answers within a short deadline (200 "ready", else 503): a
//             thread of its own asks each database the pages read once a second, on a
//             connection of its own, and /readyz answers on the I/O thread from its last
//             answer, so it answers at once whatever the workers and their connections do;
//   /metrics  the counts in the Prometheus text format: answers by route and status and
//             their latency, database connections, upload spool, uptime. Open to loopback
//             clients that come without a proxy's forwarding header, or with the bearer
//             token of METRICS_TOKEN; 404 for anyone else.
#pragma once

#include <chrono>
#include <string>

#include "web/app.hpp"
#include "http/metrics.hpp"
#include "http/router.hpp"

namespace operations {

// The most the database may take to answer the readiness question; a question out longer
// is answered "not ready" at once.
inline constexpr std::chrono::seconds kReadyDeadline{2};
// How often the question is asked again: the age of the answer /readyz gives.
inline constexpr std::chrono::milliseconds kReadyRefresh{1000};

struct ProbeSettings {
    const http::Metrics* metrics = nullptr;  // the server's counts; none: only the site's own
    std::string metrics_token;               // empty: loopback only
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

http::Handler healthz();
http::Handler readyz(const web::App& app);
http::Handler metrics(const web::App& app, ProbeSettings settings);

}  // namespace operations
