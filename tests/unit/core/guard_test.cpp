// The failure guard of the route table's chains: an unexpected failure of the action is
// answered with the guard's reply after what was written, a refusal passes through.
#include "web/chain.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/endpoint.hpp"
#include "log/log.hpp"

namespace {

const std::string kPanicReply = R"({"success":false, "message":"Internal Server Panic"})";

struct Served {
    http::Response response;
    std::vector<std::string> log;
};

// Runs the guarded action once, as the route table would after its checks.
Served run_guarded(const std::function<void(http::Response&)>& step) {
    web::App app;
    http::Request request;
    Served served;
    served.response.status = 202;
    served.response.headers.set("Content-Type", "application/json");
    web::Chain chain = web::guarded("bulk_demo", web::Chain([&](const web::Call& call) { step(call.response); }));
    logging::Capture log;
    chain.action(web::Call{app, request, served.response});
    served.log = log.lines();
    return served;
}

TEST(Guard, AddsItsReplyToWhatWasWrittenAndKeepsTheStatus) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        std::string description;
    } const cases[] = {
        {"logic error", [] { throw std::logic_error("entry list changed while writing"); },
         "entry list changed while writing"},
        {"out of range", [] { (void)std::vector<int>{}.at(1); }, ""},
        {"not a standard exception", [] { throw 42; }, "unknown failure (not a standard exception)"},
    };
    for (const auto& c : cases) {
        Served s = run_guarded([&](http::Response& response) {
            response.body = "partial";
            c.fault();
        });
        EXPECT_EQ(s.response.status, 202) << c.what;
        EXPECT_EQ(s.response.headers.get("Content-Type"), "application/json") << c.what;
        EXPECT_EQ(s.response.body, "partial" + kPanicReply) << c.what;
        // The guard's line is the operators' record of the failure.
        ASSERT_EQ(s.log.size(), 1u) << c.what;
        EXPECT_TRUE(s.log[0].starts_with("🔥 Panic in bulk_demo: " + c.description)) << s.log[0];
    }
}

TEST(Guard, LetsARefusalThroughAndDoesNothingWhenTheActionSucceeds) {
    web::App app;
    http::Request request;
    http::Response response;
    web::Chain refusing = web::guarded("bulk_demo", web::Chain([](const web::Call&) {
        throw http::Refusal(400, "Invalid request");
    }));
    EXPECT_THROW(refusing.action(web::Call{app, request, response}), http::Refusal);
    EXPECT_TRUE(response.body.empty());

    Served s = run_guarded([](http::Response& r) { r.body = "{\"success\":true}"; });
    EXPECT_EQ(s.response.body, "{\"success\":true}");
    EXPECT_TRUE(s.log.empty());
}

}  // namespace
