// The probes: liveness, readiness against a deadline, and the metrics text.
#include "operations/probes.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "web/reply.hpp"
#include "http/multipart.hpp"
#include "log/log.hpp"
#include "operations/operations_sql.hpp"
#include "threads/signal_free_thread.hpp"

namespace operations {
namespace {

// Nothing may cache these answers: each one holds only for the moment it was given. A caller that
// needs another content type sets it after this call.
void text(http::Response& response, int status, std::string body) {
    response.status = status;
    response.headers.set("Content-Type", "text/plain; charset=utf-8");
    response.headers.set("Cache-Control", "no-store");
    response.body = std::move(body);
}

// The readiness of the database, asked once a second by a thread of its own on a pool of
// its own (one connection, statements and logins bounded by kReadyDeadline), so that the
// answer never waits behind the requests: all of them may be stuck on a database that
// stopped answering.
class Readiness {
public:
    // The body goes to whoever asks /readyz, while the detail, which can hold the database's own
    // error message, stays in the log.
    struct Answer {
        bool ready = false;
        std::string body;    // what /readyz says
        std::string detail;  // why, for the log
    };

    explicit Readiness(std::shared_ptr<sql::Pool> pool) : pool_(std::move(pool)) {
        // Started in the constructor's body, when every member is initialised, because run() uses
        // the mutex and the flags at once.
        thread_ = threads::start_signal_free("readiness", [this] { run(); });
    }

    ~Readiness() {
        {
            // The flag changes under the mutex, so run() cannot check it, miss the notification
            // and then sleep a full period.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // A question still out is waited for, so destruction can take as long as that query. The
        // thread uses this object and must end before the members go.
        thread_.join();
    }

    Readiness(const Readiness&) = delete;
    Readiness& operator=(const Readiness&) = delete;

    // The last answer; a question out for longer than the deadline is "not ready" now.
    // Waits only for the very first answer, at most the deadline.
    Answer now() {
        std::unique_lock lock(mutex_);
        // The limit counts from construction, not from this call: asked 0.5 s after the start, it
        // waits at most 1.5 s more, and after 2 s it no longer waits at all.
        answered_cv_.wait_until(lock, started_ + kReadyDeadline, [this] { return answered_; });
        const auto now = Clock::now();
        // An old answer stands while the next question is still within its deadline. If the last
        // one was "ready" and a new question went out at 11 s, a call at 12.5 s still gets
        // "ready", and one at 13.1 s gets "not ready".
        if (!answered_ || (asking_ && now - asked_at_ > kReadyDeadline)) {
            return {false, "the database does not answer\n",
                    fmt::format("the database did not answer within {} s", kReadyDeadline.count())};
        }
        return last_;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Runs without the mutex, so it may touch only pool_ and not the shared flags. The first
    // failure ends it, and the second table is then not asked. An empty table passes, since only
    // the success of the query counts.
    Answer ask() const {
        struct Probe {
            const sql::Statement& statement;
            const char* what;
        };
        const Probe probes[] = {{sql_text::kReadyErp, "the ERP's product table"},
                                {sql_text::kReadyConfig, "the site's model settings"}};
        for (const Probe& probe : probes) {
            auto rows = pool_->query(probe.statement);
            if (rows.ok()) continue;
            const bool silent = rows.error().timed_out();
            return {false, silent ? "the database does not answer\n" : "the database cannot be read\n",
                    fmt::format("{} cannot be read: {}", probe.what, rows.error().message)};
        }
        return {true, "ready\n", ""};
    }

    // The mutex is held throughout except during ask(). The flag and the time are set before it is
    // released, so now() can tell how long the question has been out.
    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            asking_ = true;
            asked_at_ = Clock::now();
            lock.unlock();
            Answer answer = ask();
            lock.lock();
            asking_ = false;
            // Logged as it changes, not on every probe.
            if (!answer.ready && (!answered_ || last_.ready || last_.detail != answer.detail)) {
                // Reached by a first answer that is "not ready", by a change from ready, or by a
                // new reason; the same failure repeated stays silent.
                logging::out("❌ Not ready: {}", answer.detail);
            } else if (answer.ready && answered_ && !last_.ready) {
                // A first answer that is "ready" logs nothing, as there was no failure to recover
                // from.
                logging::out("✅ Ready again: the database answers");
            }
            last_ = std::move(answer);
            answered_ = true;
            answered_cv_.notify_all();
            // The pause starts after the answer, so a query of 0.3 s makes the round about 1.3 s.
            // Stopping cuts the pause short.
            wake_.wait_for(lock, kReadyRefresh, [this] { return stopping_; });
        }
    }

    std::shared_ptr<sql::Pool> pool_;
    const Clock::time_point started_ = Clock::now();
    // Guards the three flags, asked_at_ and last_. pool_ and started_ do not change after
    // construction and are read without it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable answered_cv_;
    bool stopping_ = false;
    bool asking_ = false;
    bool answered_ = false;
    Clock::time_point asked_at_{};
    Answer last_;
    std::thread thread_;
};

bool from_loopback_directly(const http::Request& request) {
    // Either header means that a proxy passed the request on, so a proxy on this same machine does
    // not make its clients local.
    if (!request.header("X-Forwarded-For").empty() || !request.header("Forwarded").empty()) return false;
    const std::string_view host = std::string_view(request.remote).substr(0, request.remote.rfind(':'));
    // The last form is an IPv4 loopback address as an IPv6 socket reports it.
    return host.starts_with("127.") || host == "::1" || host.starts_with("::ffff:127.");
}

bool has_token(const http::Request& request, const std::string& token) {
    // Without this, an unset token would be matched by a bare "Bearer ".
    if (token.empty()) return false;
    const std::string expected = "Bearer " + token;
    const std::string_view given = request.header("Authorization");
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its time does not depend on where they differ.
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

}  // namespace

http::Handler healthz() {
    return [](http::Request&, http::Response& response) { text(response, 200, "ok\n"); };
}

http::Handler readyz(const web::App& app) {
    auto own = app.db->sibling(kReadyDeadline);
    if (!own.ok()) logging::out("❌ The readiness probe shares the pool: {}", own.error());
    // Copies of the handler share one Readiness, so there is one thread, which ends with the last
    // copy.
    auto readiness = std::make_shared<Readiness>(own.ok() ? own.value() : app.db);
    return [readiness](http::Request&, http::Response& response) {
        const Readiness::Answer answer = readiness->now();
        text(response, answer.ready ? 200 : 503, answer.body);
    };
}

http::Handler metrics(const web::App& app, ProbeSettings settings) {
    return [&app, settings](http::Request& request, http::Response& response) {
        if (!from_loopback_directly(request) && !has_token(request, settings.metrics_token)) {
            return web::plain_error(response, 404, "404 page not found");
        }
        const auto pool = app.db->stats();
        const double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - settings.started).count();
        // The values fill the placeholders by position, so a new metric needs its argument at the
        // same place in the list. Doubled braces print as single ones.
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
            "# HELP tarvo_db_connections_closed_total Database connections closed since start: idle too long, "
            "broken, beyond the pool's size.\n"
            "# TYPE tarvo_db_connections_closed_total counter\n"
            "tarvo_db_connections_closed_total {}\n"
            "# HELP tarvo_db_pool_size The most database connections the pool holds at once (DB_POOL_MAX).\n"
            "# TYPE tarvo_db_pool_size gauge\n"
            "tarvo_db_pool_size {}\n"
            "# HELP tarvo_upload_spool_bytes Bytes of uploads being received, held in spool files.\n"
            "# TYPE tarvo_upload_spool_bytes gauge\n"
            "tarvo_upload_spool_bytes {}\n",
            uptime, pool.in_use, pool.idle, pool.opened, pool.closed, pool.size, http::spooled_bytes());
        if (settings.metrics) out += settings.metrics->prometheus();
        text(response, 200, std::move(out));
        // Must follow text(), which sets the plain content type that this replaces.
        response.headers.set("Content-Type", "text/plain; version=0.0.4; charset=utf-8");
    };
}

}  // namespace operations
