// What a running server offers its operators: a graceful stop, the client's address
// behind a trusted proxy, and counts of its answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "http/metrics.hpp"
#include "http/server.hpp"
#include "http_client.hpp"
#include "server_thread.hpp"

namespace {

using testing_support::Client;
using testing_support::RawConnection;
using testing_support::ServerThread;

// A graceful stop: the request in progress gets its whole answer, an idle keep-alive
// connection is closed, no new connection is taken, and run() returns.
TEST(GracefulStop, FinishesTheRequestsInProgressAndTakesNoMore) {
    // Set on a server thread and polled by the test's thread, hence atomic. Declared before the
    // server, so it outlives the handler that refers to it.
    std::atomic<bool> entered{false};
    http::Router router;
    router.any("/slow", [&](http::Request&, http::Response& res) {
        // Raised before the sleep, so the stop below falls within the 700 ms in which the request
        // is unfinished.
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        res.body = "finished";
    });
    router.any("/fast", [](http::Request&, http::Response& res) { res.body = "fast"; });
    ServerThread server(router);

    RawConnection idle(server.port());
    ASSERT_TRUE(idle.send("GET /fast HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(idle.read_reply().body, "fast");  // kept alive, now idle

    // get() blocks until the answer is complete, so it needs a thread of its own while this one
    // stops the server.
    auto slow = std::async(std::launch::async, [&] { return Client(server.port()).get("/slow"); });
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Ten seconds is far more than the handler needs, so the deadline plays no part in this test.
    server.server().stop_gracefully(std::chrono::seconds(10));

    // Two seconds is well short of the deadline: an idle connection must be closed early, not when
    // time runs out.
    EXPECT_TRUE(idle.closed_by_peer(2000)) << "an idle connection stayed open";
    const testing_support::Reply answer = slow.get();
    EXPECT_EQ(answer.status, 200) << answer.error;
    EXPECT_EQ(answer.body, "finished");
    // Also shorter than the deadline, so the server has to end once its last request is done.
    EXPECT_TRUE(server.wait_stopped(std::chrono::seconds(5)));
    EXPECT_FALSE(Client(server.port()).get("/fast").error.empty()) << "a new connection was served";
}

// What is not finished by the deadline is closed.
TEST(GracefulStop, ClosesWhatOutlastsTheDeadline) {
    http::Router router;
    // Counted from the request, the stop comes at about 100 ms, its deadline at about 400 and the
    // handler's answer at 1500. A close well before 1500 is therefore the deadline's work.
    router.any("/forever", [](http::Request&, http::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.body = "late";
    });
    ServerThread server(router);
    RawConnection stuck(server.port());
    ASSERT_TRUE(stuck.send("GET /forever HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Gives the request time to reach its handler; otherwise the connection might still count as
    // idle when the stop begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.server().stop_gracefully(std::chrono::milliseconds(300));
    EXPECT_TRUE(stuck.closed_by_peer(1200)) << "still open after the deadline";
    EXPECT_TRUE(server.wait_stopped(std::chrono::seconds(5)));
}

TEST(TrustedProxies, NameTheClientOnlyForTheirOwnRequests) {
    http::Router router;
    router.any("/who", [](http::Request& req, http::Response& res) { res.body = req.remote; });
    struct Case {
        const char* what;
        std::vector<std::string> trusted;
        const char* forwarded;  // nullptr: no header
        std::string remote;      // empty: the peer itself
    };
    const Case cases[] = {
        {"no proxy trusted: the header counts for nothing", {}, "203.0.113.7", ""},
        {"the proxy's client", {"127.0.0.1"}, "203.0.113.7", "203.0.113.7:0"},
        {"the last address that is not a trusted proxy", {"127.0.0.1", "10.0.0.2"}, "198.51.100.1, 203.0.113.7, 10.0.0.2",
         "203.0.113.7:0"},
        {"what a client wrote before the proxy's entry is not believed", {"127.0.0.1"}, "1.2.3.4, 203.0.113.7",
         "203.0.113.7:0"},
        {"no header: the proxy itself", {"127.0.0.1"}, nullptr, ""},
        {"garbage: the proxy itself", {"127.0.0.1"}, "not-an-address", ""},
    };
    for (const Case& c : cases) {
        // Each case needs its own server because the proxies are set through the callback, before
        // requests arrive. trust_proxies returns an error text, empty on success. A failed ASSERT
        // in the lambda leaves only the lambda, not the test.
        ServerThread server(router, {}, http::BodylessRequests::SharedWorkers,
                            [&](http::Server& s) { ASSERT_EQ(s.trust_proxies(c.trusted), ""); });
        testing_support::HeaderList headers;
        if (c.forwarded) headers.push_back({"X-Forwarded-For", c.forwarded});
        const std::string remote = Client(server.port()).get("/who", headers).body;
        if (c.remote.empty()) {
            // The peer's port differs from run to run, so any port but 0 will do; 0 would mean the
            // address came from a header.
            EXPECT_TRUE(remote.starts_with("127.0.0.1:") && remote != "127.0.0.1:0") << c.what << ": " << remote;
        } else {
            EXPECT_EQ(remote, c.remote) << c.what;
        }
    }
    // This server is never run; it only shows that a host name is refused where an address is
    // wanted.
    http::Server probe(router);
    EXPECT_NE(probe.trust_proxies({"localhost"}), "");
}

TEST(Metrics, CountsAnswersByRouteAndStatusWithTheirLatency) {
    // Declared before the server that reports to it, so it is destroyed after it.
    http::Metrics metrics;
    http::Router router;
    router.any("/a", [](http::Request&, http::Response& res) { res.body = "a"; });
    router.prefix("/b/", [](http::Request& req, http::Response& res) {
        if (req.path == "/b/missing") res.status = 404;
    });
    ServerThread server(router, {}, http::BodylessRequests::SharedWorkers,
                        [&](http::Server& s) { s.observe(metrics); });
    Client client(server.port());
    client.get("/a");
    client.get("/a");
    client.get("/b/x");
    client.get("/b/missing");
    // The expected counts also rely on the client not following the redirect: a further request to
    // /b/ would raise that route's count of 200s to 2.
    client.get("/b");  // redirected: no route
    const std::string text = metrics.prometheus();
    // Routes are labelled as registered, so /b/x and /b/missing both count under /b/. Durations
    // are not split by status: one 200 and one 404 make a count of 2. The closing newline keeps a
    // 2 from matching 20.
    for (const char* line : {"http_requests_total{route=\"/a\",status=\"200\"} 2\n",
                             "http_requests_total{route=\"/b/\",status=\"200\"} 1\n",
                             "http_requests_total{route=\"/b/\",status=\"404\"} 1\n",
                             "http_requests_total{route=\"none\",status=\"301\"} 1\n",
                             "http_request_duration_seconds_bucket{route=\"/a\",le=\"+Inf\"} 2\n",
                             "http_request_duration_seconds_count{route=\"/b/\"} 2\n",
                             "# TYPE http_request_duration_seconds histogram\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
}

}  // namespace
