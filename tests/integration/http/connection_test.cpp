// The connection layer: keep-alive and pipelining, bodies read by handlers on the worker
// pool, refused framings, oversized heads, failing handlers, many idle connections.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/reply.hpp"
#include "http_client.hpp"
#include "log/log.hpp"
#include "server_thread.hpp"
#include "threads/cores.hpp"

using namespace testing_support;

namespace {

// Asks the kernel for the thread count of this process, which holds the server as well as the
// test. "Threads:" is eight characters, so substr(8) leaves a tab and the number, and stoi skips
// the tab. Without such a line the result is -1.
int thread_count() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        router_.any("/echo", [](http::Request& req, http::Response& res) {
            auto all = http::read_all(*req.body, 64 << 20);
            if (!all.ok()) return http::plain_error(res, 500, all.error);
            res.body = req.method + ":" + all.data;
        });
        router_.any("/ignore", [](http::Request&, http::Response& res) { res.body = "ignored"; });
        router_.any("/boom", [](http::Request&, http::Response&) { throw std::runtime_error("kaput"); });
        router_.any("/show", [](http::Request& req, http::Response& res) {
            res.body = req.method + " q=" + req.query + " a=" + std::string(req.header("X-A")) +
                       " fields=" + std::to_string(req.headers.fields().size());
            if (req.query == "mark") res.headers.set("X-Mark", "yes");
        });
        router_.prefix("/", [](http::Request& req, http::Response& res) { res.body = "page " + req.target; });
        server_ = std::make_unique<ServerThread>(router_);
    }
    Client client() const { return Client(server_->port()); }

    http::Router router_;
    std::unique_ptr<ServerThread> server_;
};

TEST_F(ConnectionTest, AnswersPipelinedRequestsInOrderOnOneConnection) {
    RawConnection c(server_->port());
    // All three are sent before an answer is read. The middle one has a body and goes to a worker,
    // and the GET behind it must still wait for its turn.
    ASSERT_TRUE(c.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\n"
                       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                       "GET /two HTTP/1.1\r\nHost: x\r\n\r\n"));
    Reply a = c.read_reply();
    Reply b = c.read_reply();
    Reply d = c.read_reply();
    EXPECT_EQ(a.body, "page /one");
    EXPECT_EQ(b.body, "POST:hello");
    EXPECT_EQ(d.body, "page /two");
    ASSERT_TRUE(c.send("GET /three HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    Reply e = c.read_reply();
    EXPECT_EQ(e.body, "page /three");
    EXPECT_EQ(e.header("Connection"), "close");
    EXPECT_TRUE(c.closed_by_peer());
}

TEST_F(ConnectionTest, NothingOfARequestLeaksIntoTheNextOnTheSameConnection) {
    RawConnection c(server_->port());
    // The four fields are Host, X-A, X-B and Content-Length; the second request has only Host. The
    // first is made much longer, so in a reused buffer its old bytes would lie beyond the end of
    // the second head.
    ASSERT_TRUE(c.send("POST /show?mark HTTP/1.1\r\nHost: x\r\nX-A: first\r\nX-B: a long value " +
                       std::string(100, 'b') + "\r\nContent-Length: 0\r\n\r\n"
                       "GET /show HTTP/1.1\r\nHost: x\r\n\r\n"));
    Reply first = c.read_reply();
    Reply second = c.read_reply();
    EXPECT_EQ(first.body, "POST q=mark a=first fields=4");
    EXPECT_EQ(first.header("X-Mark"), "yes");
    EXPECT_EQ(second.body, "GET q= a= fields=1");
    EXPECT_EQ(second.header("X-Mark"), "");
}

TEST_F(ConnectionTest, SendsContinueForEveryRequestThatWaitsForIt) {
    RawConnection c(server_->port());
    // Two rounds on one connection, with bodies of 3 and 2 bytes: the interim answer must be given
    // anew for the second request, not just once per connection.
    for (const char* body : {"abc", "de"}) {
        ASSERT_TRUE(c.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(std::strlen(body)) +
                           "\r\nExpect: 100-continue\r\n\r\n"));
        // The interim answer is read as a reply of its own before the body goes out; left unread
        // it would be taken for the final one.
        EXPECT_EQ(c.read_reply().status, 100) << body;
        ASSERT_TRUE(c.send(body));
        EXPECT_EQ(c.read_reply().body, std::string("POST:") + body);
    }
}

TEST_F(ConnectionTest, ReadsChunkedAndLargeBodies) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"));
    EXPECT_EQ(c.read_reply().body, "POST:Wikipedia");

    std::string big(3 * 1024 * 1024, 'z');
    Reply r = client().post("/echo", "application/octet-stream", big);
    // The five extra bytes are "POST:", so 3145728 sent come back as 3145733.
    EXPECT_EQ(r.body.size(), big.size() + 5);
}

TEST_F(ConnectionTest, SendsContinueWhenTheClientWaitsForIt) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n"));
    Reply interim = c.read_reply();
    EXPECT_EQ(interim.status, 100);
    ASSERT_TRUE(c.send("abc"));
    EXPECT_EQ(c.read_reply().body, "POST:abc");
}

TEST_F(ConnectionTest, KeepsTheConnectionAfterASmallUnreadBodyAndClosesAfterALargeOne) {
    RawConnection small(server_->port());
    // The handler leaves abcd unread. The server has to skip those four bytes, or they would be
    // read as the start of the next request.
    ASSERT_TRUE(small.send("POST /ignore HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd"
                           "GET /after HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(small.read_reply().body, "ignored");
    EXPECT_EQ(small.read_reply().body, "page /after");

    RawConnection large(server_->port());
    // Of 100000000 promised bytes only two arrive. Waiting for the rest to reach the next request
    // would hold the connection, so it is closed after the answer.
    ASSERT_TRUE(large.send("POST /ignore HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\nab"));
    Reply r = large.read_reply();
    EXPECT_EQ(r.body, "ignored");
    EXPECT_EQ(r.header("Connection"), "close");
    EXPECT_TRUE(large.closed_by_peer());
}

TEST_F(ConnectionTest, RefusesFramingsThatCouldBeMisread) {
    struct Case {
        // An unknown transfer coding gets 501; chunked in HTTP/1.0 and a line that is no request
        // get 400. In each case it is not certain where the next request would begin, so the
        // connection must close after the answer.
        const char* request;
        int status;
    } cases[] = {
        {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nabc", 501},
        {"POST /echo HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"GARBAGE\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        RawConnection conn(server_->port());
        ASSERT_TRUE(conn.send(c.request));
        Reply r = conn.read_reply();
        EXPECT_EQ(r.status, c.status) << c.request;
        EXPECT_TRUE(conn.closed_by_peer()) << c.request;
    }
}

TEST_F(ConnectionTest, AnswersAnOversizedHeadWith431) {
    RawConnection c(server_->port());
    std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    ASSERT_TRUE(c.send(head));
    EXPECT_EQ(c.read_reply().status, 431);
}

// Whatever a handler throws is answered, once, with 500: the client learns that the server
// failed, on a connection that serves its next request; the log says what failed.
TEST_F(ConnectionTest, AHandlerThatThrowsIsAnswered500AndTheConnectionServesTheNextRequest) {
    logging::Capture log;
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send("GET /boom HTTP/1.1\r\nHost: x\r\n\r\nGET /still HTTP/1.1\r\nHost: x\r\n\r\n"));
    Reply failed = c.read_reply();
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "Internal Server Error\n");
    EXPECT_EQ(c.read_reply().body, "page /still");
    EXPECT_TRUE(log.contains("kaput"));
}

TEST_F(ConnectionTest, AnswersHeadWithTheHeadOfGetWhateverTheHandlerWrote) {
    RawConnection c(server_->port());
    ASSERT_TRUE(c.send("HEAD /page HTTP/1.1\r\nHost: x\r\n\r\nGET /next HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Read as raw text, because body bytes wrongly sent after the HEAD answer would stand between
    // the two heads, where the checks below find them. The search starts at 1 to pass over the
    // first status line, which begins at 0.
    std::string all = c.read_all(500);
    auto second = all.find("HTTP/1.1 200", 1);
    ASSERT_NE(second, std::string::npos) << all;
    std::string head = all.substr(0, second);
    EXPECT_NE(head.find("Content-Length: 10\r\n"), std::string::npos) << head;  // "page /page"
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
    EXPECT_TRUE(all.ends_with("page /next")) << all;
}

TEST_F(ConnectionTest, HttpOneZeroClosesUnlessKeptAlive) {
    RawConnection plain(server_->port());
    ASSERT_TRUE(plain.send("GET /a HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(plain.read_reply().body, "page /a");
    EXPECT_TRUE(plain.closed_by_peer());

    RawConnection kept(server_->port());
    // HTTP/1.0 closes by default, so staying open has to be asked for and the server has to
    // confirm it in its own header.
    ASSERT_TRUE(kept.send("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    Reply r = kept.read_reply();
    EXPECT_EQ(r.header("Connection"), "keep-alive");
    ASSERT_TRUE(kept.send("GET /b HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(kept.read_reply().body, "page /b");
}

TEST_F(ConnectionTest, ManyIdleConnectionsCostNoThreads) {
    // The server starts its I/O threads, one per core, as it begins to run. Connections are
    // handed to them in turn, so one request per core has made each of them start.
    for (unsigned i = 0; i < threads::usable_cores(); ++i)
        ASSERT_EQ(client().get("/warm").body, "page /warm");
    int before = thread_count();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 500; ++i) idle.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(idle.back()->send("GET /x HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(idle.back()->read_reply().body, "page /x");
    EXPECT_EQ(client().get("/y").body, "page /y");
    EXPECT_LE(thread_count(), before + 2);
}

}  // namespace

namespace {

// A small body is read before its handler runs: a client that stops sending halfway is
// shut out after the stall timeout and no handler ever waited for it. A large body is
// read by its handler, which sees a failed read when the client stalls. The server goes on.
TEST(ConnectionTimeouts, EndsABodyReadWhenTheClientStallsAndServesOthers) {
    std::atomic<int> runs{0};
    std::atomic<int> failed_reads{0};
    http::Router router;
    router.any("/echo", [&](http::Request& req, http::Response& res) {
        ++runs;
        auto all = http::read_all(*req.body, 1 << 20);
        if (!all.ok()) ++failed_reads;
        res.body = all.data.substr(0, 16);
    });
    testing_support::ServerThread server(router, {std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                                                   std::chrono::milliseconds(500)});
    testing_support::RawConnection small(server.port());
    ASSERT_TRUE(small.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhello"));
    EXPECT_TRUE(small.closed_by_peer(5000));
    EXPECT_EQ(runs.load(), 0);

    testing_support::RawConnection large(server.port());
    ASSERT_TRUE(large.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 500000\r\n\r\n" + std::string(100000, 'x')));
    EXPECT_TRUE(large.closed_by_peer(5000));
    for (int i = 0; i < 200 && failed_reads.load() == 0; ++i)  // the handler ends just after
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(failed_reads.load(), 1);

    testing_support::RawConnection prompt(server.port());
    ASSERT_TRUE(prompt.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ(prompt.read_reply(5000).body, "hello");
}

// A body must keep a minimum average pace after its grace period: a client that sends a
// byte now and then, each well inside the stall timeout, is shut out all the same.
TEST(ConnectionTimeouts, EndsABodyThatFallsBehindTheMinimumPace) {
    std::atomic<int> runs{0};
    http::Router router;
    router.any("/echo", [&](http::Request& req, http::Response& res) {
        ++runs;
        res.body = http::read_all(*req.body, 1 << 20).data.substr(0, 8);
    });
    http::limits::Timeouts timeouts;
    timeouts.body_grace = std::chrono::milliseconds(300);
    testing_support::ServerThread server(router, timeouts);
    for (const char* length : {"1000", "500000"}) {  // read before the handler, and by it
        testing_support::RawConnection dripping(server.port());
        ASSERT_TRUE(dripping.send(std::string("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: ") + length +
                                  "\r\n\r\nx"));
        bool closed = false;
        for (int i = 0; i < 40 && !closed; ++i) {
            dripping.send("x");
            closed = dripping.closed_by_peer(200);
        }
        EXPECT_TRUE(closed) << length << " bytes at 5 a second were taken";
    }
    testing_support::RawConnection prompt(server.port());
    ASSERT_TRUE(prompt.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ(prompt.read_reply(5000).body, "hello");
}

// One address gets at most kBodyReadersPerAddress workers reading large bodies at once;
// the next one is answered 503 at once, and the workers stay free for everyone else.
TEST(ConnectionLimits, OneAddressCannotTakeEveryWorkerWithLargeBodies) {
    http::Router router;
    router.any("/upload", [](http::Request& req, http::Response& res) {
        res.body = std::to_string(http::read_all(*req.body, 1 << 20).data.size());
    });
    router.any("/ping", [](http::Request&, http::Response& res) { res.body = "pong"; });
    testing_support::ServerThread server(router);
    std::vector<std::unique_ptr<testing_support::RawConnection>> uploads;
    const std::string head = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 500000\r\n\r\n";
    for (int i = 0; i < http::limits::kBodyReadersPerAddress; ++i) {
        uploads.push_back(std::make_unique<testing_support::RawConnection>(server.port()));
        ASSERT_TRUE(uploads.back()->send(head + "x"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // each handler waits for its body
    testing_support::RawConnection one_more(server.port());
    ASSERT_TRUE(one_more.send(head + "x"));
    Reply refused = one_more.read_reply(5000);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "Too many uploads at once from this address; please wait for them to finish\n");
    EXPECT_EQ(testing_support::Client(server.port()).get("/ping").body, "pong");

    // Once they are done the next one is taken.
    for (auto& u : uploads) {
        u->send(std::string(500000 - 1, 'y'));
        EXPECT_EQ(u->read_reply(5000).body, "500000");
    }
    testing_support::RawConnection after(server.port());
    ASSERT_TRUE(after.send(head + std::string(500000, 'z')));
    EXPECT_EQ(after.read_reply(5000).body, "500000");
}

TEST(ConnectionTimeouts, DropsAClientThatSendsItsHeadTooSlowlyButWaitsForHandlers) {
    http::Router router;
    router.any("/slow", [](http::Request&, http::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a long query
        res.body = "slow but fine";
    });
    testing_support::ServerThread server(router, {std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                                                   std::chrono::milliseconds(500)});
    testing_support::RawConnection trickle(server.port());
    ASSERT_TRUE(trickle.send("GET /slow HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_TRUE(trickle.closed_by_peer(5000));

    testing_support::RawConnection patient(server.port());
    ASSERT_TRUE(patient.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(patient.read_reply(10000).body, "slow but fine");
}

}  // namespace

namespace {

// What a large page does: more CPU time than a handler may spend on an I/O thread. The
// server counts the thread's CPU time, not the clock's, so this does too: on a busy
// machine the thread may wait for a core for much of a wall-clock interval.
void burn_cpu() {
    auto thread_cpu = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    // Twice the limit, so that a run counts as slow with room to spare. The loop does nothing
    // else, as reading the clock is itself CPU time.
    auto until = thread_cpu() + 2 * http::limits::kSlowInline;
    while (thread_cpu() < until) {
    }
}

// A thread id has no number to read, only a stream operator; the text lets a handler's thread be
// compared through the reply body.
std::string this_thread_id() {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return id.str();
}

// With CPU-bound bodyless requests, a request without a body runs on its connection's
// I/O thread (where inline static files run) until its path once takes long there; one
// with a body always goes to a worker. With the shared pool nothing but inline routes
// runs on the I/O thread.
TEST(BodylessRequests, CpuBoundOnesRunOnTheIOThreadUntilTheirPathProvesSlow) {
    http::Router router;
    auto thread_name = [](http::Request& req, http::Response& res) {
        (void)http::read_all(*req.body, 1024);
        if (req.query == "burn") burn_cpu();
        res.body = this_thread_id();
    };
    router.any("/inline", thread_name, http::Run::Inline);
    router.any("/blocking", thread_name);
    router.any("/other", thread_name);

    struct Case {
        http::BodylessRequests setting;
        bool cpu_bound;
    };
    for (Case c : {Case{http::BodylessRequests::CpuBound, true}, Case{http::BodylessRequests::SharedWorkers, false}}) {
        testing_support::ServerThread server(router, {}, c.setting);
        testing_support::RawConnection conn(server.port());  // one connection: one I/O thread
        auto get = [&](const std::string& target) {
            EXPECT_TRUE(conn.send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"));
            return conn.read_reply().body;
        };
        std::string io_thread = get("/inline");
        ASSERT_FALSE(io_thread.empty());
        EXPECT_EQ(get("/blocking") == io_thread, c.cpu_bound);
        // Long runs, but not enough of them in a row: a page's first views may be long.
        for (int i = 0; i + 1 < http::limits::kSlowRuns; ++i)
            EXPECT_EQ(get("/blocking?burn") == io_thread, c.cpu_bound);
        EXPECT_EQ(get("/blocking") == io_thread, c.cpu_bound);
        for (int i = 0; i < http::limits::kSlowRuns; ++i)
            EXPECT_EQ(get("/blocking?burn") == io_thread, c.cpu_bound);
        EXPECT_NE(get("/blocking"), io_thread);  // long every time: on the workers from now on
        EXPECT_EQ(get("/other") == io_thread, c.cpu_bound);  // other paths are not
        ASSERT_TRUE(conn.send("POST /other HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"));
        EXPECT_NE(conn.read_reply().body, io_thread);
    }
}

// Slow CPU-bound requests without a body run on one worker per core: no more of them at
// once than there are cores, while a request with a body still runs; with the shared
// pool they all run at once.
TEST(BodylessRequests, SlowCpuBoundOnesRunNoMoreAtOnceThanCores) {
    const int cores = static_cast<int>(threads::usable_cores());
    std::mutex m;
    std::condition_variable changed;
    int running = 0;
    bool released = false;
    http::Router router;
    router.any("/hold", [&](http::Request& req, http::Response& res) {
        if (req.query == "burn") return burn_cpu();
        std::unique_lock lock(m);
        ++running;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        --running;
        res.body = "held";
    });
    router.any("/echo", [](http::Request& req, http::Response& res) {
        res.body = http::read_all(*req.body, 1024).data;
    });
    auto wait_for_running = [&](int n) {
        std::unique_lock lock(m);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return running >= n; });
    };

    for (auto setting : {http::BodylessRequests::CpuBound, http::BodylessRequests::SharedWorkers}) {
        SCOPED_TRACE(setting == http::BodylessRequests::CpuBound ? "cpu-bound" : "shared");
        {
            std::lock_guard lock(m);
            released = false;
        }
        testing_support::ServerThread server(router, {}, setting);
        for (int i = 0; i < http::limits::kSlowRuns; ++i) {
            testing_support::RawConnection first(server.port());
            ASSERT_TRUE(first.send("GET /hold?burn HTTP/1.1\r\nHost: x\r\n\r\n"));
            EXPECT_EQ(first.read_reply(5000).status, 200);
        }
        std::vector<std::unique_ptr<testing_support::RawConnection>> holders;
        for (int i = 0; i < cores + 1; ++i) {
            holders.push_back(std::make_unique<testing_support::RawConnection>(server.port()));
            ASSERT_TRUE(holders.back()->send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
        ASSERT_TRUE(wait_for_running(cores));
        if (setting == http::BodylessRequests::SharedWorkers) {
            EXPECT_TRUE(wait_for_running(cores + 1));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for one too many to start
            std::lock_guard lock(m);
            EXPECT_EQ(running, cores);
        }
        testing_support::RawConnection poster(server.port());
        ASSERT_TRUE(poster.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
        EXPECT_EQ(poster.read_reply(5000).body, "hello");

        {
            std::lock_guard lock(m);
            released = true;
        }
        changed.notify_all();
        for (auto& h : holders) EXPECT_EQ(h->read_reply(5000).body, "held");
    }
}

}  // namespace
