// One GET from another web server, bounded in time and size: for the few things the
// server copies from elsewhere (the video reviews' thumbnails). Only http and https, also
// after a redirect; the system's certificate store checks the peer; the usual proxy
// variables (https_proxy, no_proxy) are honoured.
//
//   web_fetch::Fetched f = web_fetch::get("https://img.youtube.com/vi/ID/hqdefault.jpg");
//   if (!f.ok()) log(f.error);            // no answer: name, connection, TLS, time, size
//   else if (f.status == 200) use(f.body);
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace web_fetch {

struct Limits {
    std::chrono::seconds connect{10};
    std::chrono::seconds total{30};
    std::size_t max_bytes = 8 * 1024 * 1024;  // a longer body fails the fetch
    // When set and true, a fetch in progress stops (the process is stopping).
    const std::atomic<bool>* cancel = nullptr;
};

struct Fetched {
    long status = 0;    // the HTTP status of the final answer
    std::string body;
    std::string error;  // why no answer came; empty when one did (whatever its status)
    bool ok() const { return error.empty(); }
};

Fetched get(const std::string& url, const Limits& limits = {});

}  // namespace web_fetch
