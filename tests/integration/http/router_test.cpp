// The route table's rules, through real requests: clean-path redirects, prefix roots,
// longest pattern wins, the catch-all.
#include <gtest/gtest.h>

#include "http/reply.hpp"
#include "http_client.hpp"
#include "server_thread.hpp"

using namespace testing_support;

namespace {

// Runs a real server over a small route table and checks through HTTP which handler answers each
// path. Every handler made here replies with its own name and the path it was given, so one body
// string shows both the chosen route and the path after decoding. The fixture fills the router
// before it starts the server on it, and each request then goes out through a new client aimed at
// that server's port.
http::Handler says(std::string name) {
    return [name](http::Request& req, http::Response& res) {
        res.headers.set("Content-Type", "text/plain");
        res.body = name + " " + req.path;
    };
}

class RouterTest : public ::testing::Test {
protected:
    RouterTest() {
        router_.prefix("/assets/", says("assets"), http::Run::Inline);
        router_.any("/login", says("login"));
        router_.any("/api/branches", says("branches"));
        // Registered between the others on purpose for the tests: "/login" comes before it and
        // "/api/update_model_status" after it, and both must still win over this catch-all.
        router_.prefix("/", says("pages"));
        router_.any("/api/update_model_status", says("model"));
        server_ = std::make_unique<ServerThread>(router_);
    }
    Client client() const { return Client(server_->port()); }

    // Members are destroyed in reverse order, so the server goes before the router it was started
    // with.
    http::Router router_;
    std::unique_ptr<ServerThread> server_;
};

TEST_F(RouterTest, RedirectsUncleanPathsToTheirCleanFormKeepingTheQuery) {
    struct Case {
        const char* target;
        const char* location;
    } cases[] = {
        {"/a/../index", "/index"},
        {"/a/./b", "/a/b"},
        {"//x//y", "/x/y"},
        {"/../../etc/passwd", "/etc/passwd"},
        {"/a/..", "/"},
        {"/a/b/../?q=1", "/a/?q=1"},
        {"/x%2F..%2Fy", "/y"},
    };
    // Escapes are decoded before the path is cleaned: "/x%2F..%2Fy" is read as "/x/../y" and so
    // leads to "/y".
    for (const auto& c : cases) {
        Reply r = client().get(c.target);
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, 301) << c.target;
        EXPECT_EQ(r.header("Location"), c.location) << c.target;
    }
}

TEST_F(RouterTest, PicksTheLongestMatchingPattern) {
    struct Case {
        const char* target;
        const char* body;
    } cases[] = {
        {"/login", "login /login"},
        {"/login/", "pages /login/"},
        {"/api/branches", "branches /api/branches"},
        {"/api/branches/x", "pages /api/branches/x"},
        {"/api/nothing", "pages /api/nothing"},
        {"/assets/css/site.css", "assets /assets/css/site.css"},
        {"/api/update_model_status", "model /api/update_model_status"},
        {"/", "pages /"},
        {"/logo%20honda.png", "pages /logo honda.png"},
    };
    for (const auto& c : cases) {
        Reply r = client().get(c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.body, c.body) << c.target;
    }
}

// Without the redirect "/assets" would fall to the "/" prefix and answer 200 from "pages".
TEST_F(RouterTest, RedirectsAPrefixRootWithoutItsSlash) {
    Reply r = client().get("/assets?v=2");
    EXPECT_EQ(r.status, 301);
    EXPECT_EQ(r.header("Location"), "/assets/?v=2");
}

// "%zz" has no hex digits and "%00" decodes to a NUL byte; neither may reach the catch-all, which
// would answer 200.
TEST_F(RouterTest, RefusesAMalformedEscape) {
    EXPECT_EQ(client().get("/a%zz").status, 400);
    EXPECT_EQ(client().get("/a%00b").status, 400);
}

}  // namespace
