// What a load balancer and a monitoring system ask a running server:
//   /healthz  the process answers (200 "ok");
//   /readyz   the database answers within a short deadline (200 "ready", else 503);
//   /metrics  the counts in the Prometheus text format: answers by route and status and
//             their latency, database connections, upload spool, uptime. Open to loopback
//             clients that come without a proxy's forwarding header, or with the bearer
//             token of METRICS_TOKEN; 404 for anyone else.
#pragma once

#include <chrono>
#include <string>

#include "core/app.hpp"
#include "http/metrics.hpp"
#include "http/router.hpp"

namespace operations {

// The most /readyz waits for the database.
inline constexpr std::chrono::seconds kReadyDeadline{2};

struct ProbeSettings {
    const http::Metrics* metrics = nullptr;  // the server's counts; none: only the site's own
    std::string metrics_token;               // empty: loopback only
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

http::Handler healthz();
http::Handler readyz(const core::App& app);
http::Handler metrics(const core::App& app, ProbeSettings settings);

}  // namespace operations
