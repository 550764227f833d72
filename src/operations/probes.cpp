// The probes: liveness, readiness against a deadline, and the metrics text.
#include "operations/probes.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/reply.hpp"
#include "http/multipart.hpp"
#include "log/log.hpp"
#include "operations/operations_sql.hpp"

namespace operations {
namespace {

// The probes' common reply; no-store keeps a cache from giving a monitor an earlier state of the
// server.
void text(http::Response& response, int status, std::string body) {
    response.status = status;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.headers.set("Cache-Control", "no-store");
    response.body = std::move(body);
}

// One readiness question at a time: callers that come while it is out wait for its
// answer, so a database that hangs holds one thread, not one per probe.
class Readiness {
public:
    explicit Readiness(std::shared_ptr<sql::Pool> pool) : pool_(std::move(pool)) {}

    // Hands each caller a copy of the same shared future, so many can wait on one query. Its text
    // is empty on success and the database's error message otherwise. A finished answer is not
    // handed out again: the next call starts a new query.
    std::shared_future<std::string> ask() {
        std::lock_guard lock(mutex_);
        // valid() comes first because before the first question pending_ has no state, and waiting
        // on it would be undefined. The wait of zero seconds only polls, so the lock is not held
        // while the database works.
        if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            auto promise = std::make_shared<std::promise<std::string>>();
            pending_ = promise->get_future().share();
            // The thread owns copies of the pool pointer and the promise and does not touch this
            // object, so it may finish after the callers have given up waiting.
            std::thread([pool = pool_, promise] {
                auto rows = pool->query(sql_text::kReady);
                promise->set_value(rows.ok() ? std::string() : rows.error().message);
            }).detach();
        }
        return pending_;
    }

private:
    std::shared_ptr<sql::Pool> pool_;
    std::mutex mutex_;
    std::shared_future<std::string> pending_;
};

// A proxy on the same machine also connects from loopback, so a forwarding header rules the
// request out. Cutting at the last colon drops the port and keeps an IPv6 address's own colons:
// "::1:5000" gives "::1".
bool from_loopback_directly(const http::Request& request) {
    if (!request.header("X-Forwarded-For").empty() || !request.header("Forwarded").empty()) return false;
    const std::string_view host = std::string_view(request.remote).substr(0, request.remote.rfind(':'));
    return host.starts_with("127.") || host == "::1" || host.starts_with("::ffff:127.");
}

bool has_token(const http::Request& request, const std::string& token) {
    // Without this, an unset token would be matched by a bare "Bearer ".
    if (token.empty()) return false;
    const std::string expected = "Bearer " + token;
    const std::string_view given = request.header("Authorization");
    // The sizes must match first, since the comparison reads given.size() bytes of both; its time
    // does not depend on where they differ.
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

http::Handler healthz() {
    return [](http::Request&, http::Response& response) { text(response, 200, "ok\n"); };
}

http::Handler readyz(const core::App& app) {
    // Made once per handler and shared by its requests; one per request would start a thread for
    // each probe.
    auto readiness = std::make_shared<Readiness>(app.db);
    return [readiness](http::Request&, http::Response& response) {
        auto answer = readiness->ask();
        // Giving up does not cancel the query. If it takes 5 s, a probe at 0 s gets 503 at 2 s,
        // while one at 4 s joins the same query and gets its answer at 5 s.
        if (answer.wait_for(kReadyDeadline) != std::future_status::ready) {
            logging::out("❌ Not ready: the database did not answer within {} s", kReadyDeadline.count());
            return text(response, 503, "the database does not answer\n");
        }
        if (!answer.get().empty()) {
            logging::out("❌ Not ready: {}", answer.get());
            return text(response, 503, "the database does not answer\n");
        }
        text(response, 200, "ready\n");
    };
}

http::Handler metrics(const core::App& app, ProbeSettings settings) {
    // The app is held by reference and must outlive the handler; the settings are copied.
    return [&app, settings](http::Request& request, http::Response& response) {
        if (!from_loopback_directly(request) && !has_token(request, settings.metrics_token)) {
            return core::plain_error(response, 404, "404 page not found");
        }
        const auto pool = app.db->stats();
        const double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - settings.started).count();
        std::string out = fmt::format(
            "# HELP tarvo_uptime_seconds Seconds since the server started.\n"
            "# TYPE tarvo_uptime_seconds gauge\n"
            "tarvo_uptime_seconds {:.3f}\n"
            "# HELP tarvo_db_connections Database connections of the pool, by state.\n"
            "# TYPE tarvo_db_connections gauge\n"
            "tarvo_db_connections{{state=\"in_use\"}} {}\n"
            "tarvo_db_connections{{state=\"idle\"}} {}\n"
            "# HELP tarvo_db_connections_opened_total Database connections opened since start.\n"
            "# TYPE tarvo_db_connections_opened_total counter\n"
            "tarvo_db_connections_opened_total {}\n"
            "# HELP tarvo_upload_spool_bytes Bytes of uploads being received, held in spool files.\n"
            "# TYPE tarvo_upload_spool_bytes gauge\n"
            "tarvo_upload_spool_bytes {}\n",
            uptime, pool.in_use, pool.idle, pool.opened, http::spooled_bytes());
        if (settings.metrics) out += settings.metrics->prometheus();
        text(response, 200, std::move(out));
        // Must follow text(), which sets a Content-Type of its own.
        response.headers.set("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
    };
}

}  // namespace operations
