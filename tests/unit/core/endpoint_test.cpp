// The method check of the JSON endpoints in its plain-text and JSON-first forms.
#include "web/endpoint.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Endpoint, OnlyAnExactPostPasses) {
    struct Case {
        std::string_view method;
        bool passes;
    } const cases[] = {{"POST", true}, {"GET", false}, {"post", false}, {"PUT", false}, {"HEAD", false}};
    for (const auto& c : cases) {
        http::Request plain_req;
        plain_req.method = c.method;
        http::Response plain;
        EXPECT_EQ(web::require_post(plain_req, plain), c.passes) << c.method;
        http::Response json_first;
        EXPECT_EQ(web::require_post_json_first(plain_req, json_first), c.passes) << c.method;
        // JSON-first endpoints answer in JSON from the first step on, whatever follows.
        EXPECT_EQ(json_first.headers.get("Content-Type"), "application/json") << c.method;
        if (c.passes) {
            EXPECT_EQ(plain.status, 200);
            EXPECT_TRUE(plain.body.empty());
            EXPECT_TRUE(json_first.body.empty());
            continue;
        }
        EXPECT_EQ(plain.status, 405);
        EXPECT_EQ(plain.body, "Method not allowed\n");
        EXPECT_EQ(plain.headers.get("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(json_first.status, 405);
        EXPECT_EQ(json_first.body, "{\"message\":\"Method not allowed\",\"success\":false}\n");
    }
}

}  // namespace
