// Header fields, cookies and query values of a request; plain-text errors and redirects.
#include <gtest/gtest.h>

#include "http/headers.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace {

TEST(Headers, NamesIgnoreCaseSetReplacesAllAddKeeps) {
    http::Headers h;
    h.add("Set-Cookie", "a=1");
    h.add("set-cookie", "b=2");
    h.add("X-Other", "x");
    EXPECT_EQ(h.get("SET-COOKIE"), "a=1");
    EXPECT_TRUE(h.has("x-other"));
    EXPECT_EQ(h.get("missing"), "");

    // set leaves a single Set-Cookie in the place of the first and drops the second, so three
    // fields become two and X-Other moves up to index 1.
    h.set("SET-cookie", "c=3");
    ASSERT_EQ(h.fields().size(), 2u);
    EXPECT_EQ(h.fields()[0].second, "c=3");
    EXPECT_EQ(h.fields()[1].first, "X-Other");

    h.remove("x-OTHER");
    EXPECT_FALSE(h.has("X-Other"));
    EXPECT_EQ(h.fields().size(), 1u);
}

TEST(Headers, ClearedFieldsLeaveNothingBehindWhenTheStorageIsReused) {
    http::Headers h;
    h.add("Host", "example.test");
    h.add("Cookie", "a=1");
    h.add("User-Agent", "a rather long user agent text that does not fit in place");
    // Three fields go in before the clear and two after it, so the old User-Agent is the one that
    // would resurface if its slot still counted as live.
    h.clear();
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.get("Host"), "");
    EXPECT_FALSE(h.has("User-Agent"));

    h.add("Accept", "*/*");
    h.set("Cookie", "b=2");
    ASSERT_EQ(h.fields().size(), 2u);
    EXPECT_EQ(h.fields()[0].first, "Accept");
    EXPECT_EQ(h.fields()[1].second, "b=2");
    EXPECT_FALSE(h.has("User-Agent"));
    h.remove("accept");
    ASSERT_EQ(h.fields().size(), 1u);
    EXPECT_EQ(h.get("cookie"), "b=2");
}

TEST(RequestCookie, FindsTheFirstPairOfThatNameInAnyCookieField) {
    http::Request r;
    // The first session value has extra blanks around the pair and quotes around the text, and the
    // lookup drops both. The second field repeats the name to show that the earlier pair wins, and
    // late is found only by searching on past the first field.
    r.headers.add("Cookie", "theme=dark;  tarvo-session=\"abc.def\" ; other=1");
    r.headers.add("cookie", "tarvo-session=second; late=2");
    EXPECT_EQ(r.cookie("tarvo-session"), "abc.def");
    EXPECT_EQ(r.cookie("late"), "2");
    EXPECT_EQ(r.cookie("theme"), "dark");
    // Unlike field names, cookie names are case-sensitive, and they must match in full: tarvo is
    // not found through tarvo-session.
    EXPECT_EQ(r.cookie("Theme"), std::nullopt);
    EXPECT_EQ(r.cookie("tarvo"), std::nullopt);

    http::Request none;
    EXPECT_EQ(none.cookie("tarvo-session"), std::nullopt);
}

TEST(RequestQueryValue, FirstDecodedValueOrNothing) {
    http::Request r;
    r.query = "pr_code=%2013&pr_code=40&empty=&name=a+b";
    EXPECT_EQ(r.query_value("pr_code"), " 13");
    // A name that is present without a value yields an empty string, which keeps it distinct from
    // the nullopt of an absent name.
    EXPECT_EQ(r.query_value("empty"), "");
    EXPECT_EQ(r.query_value("name"), "a b");
    EXPECT_EQ(r.query_value("missing"), std::nullopt);
}

TEST(PlainError, ReplacesEarlierTypeLengthAndBody) {
    http::Response res;
    res.headers.set("Content-Type", "application/json");
    // The new body is 19 bytes long, so a length of 12 kept from the earlier reply would cut it
    // short.
    res.headers.set("Content-Length", "12");
    res.body = "{\"partial\":";
    http::plain_error(res, 405, "Method not allowed");
    EXPECT_EQ(res.status, 405);
    EXPECT_EQ(res.body, "Method not allowed\n");
    EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(res.headers.get("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(res.headers.has("Content-Length"));
    // A lookup by name returns the first match, so counting is what reveals a second Content-Type
    // left beside the new one.
    int content_types = 0;
    for (const auto& [n, v] : res.headers.fields()) content_types += http::iequals(n, "content-type");
    EXPECT_EQ(content_types, 1);
}

TEST(ReasonPhrase, KnowsTheStatusesTheSiteUses) {
    EXPECT_EQ(http::reason_phrase(401), "Unauthorized");
    EXPECT_EQ(http::reason_phrase(303), "See Other");
    EXPECT_EQ(http::reason_phrase(405), "Method Not Allowed");
    EXPECT_EQ(http::reason_phrase(299), "");
}

TEST(Redirect, LocationAndAnEscapedLinkInTheBody) {
    http::Request req;
    req.method = "POST";
    req.path = req.raw_path = "/login";
    http::Response res;
    res.body = "old";
    // The target goes into Location as it is but is escaped for the link in the body, where a raw
    // quote would end the href attribute.
    http::redirect(req, res, 303, "/backend_setting/index.html?error=invalid&x=\"<>");
    EXPECT_EQ(res.status, 303);
    EXPECT_EQ(res.headers.get("Location"), "/backend_setting/index.html?error=invalid&x=\"<>");
    EXPECT_EQ(res.headers.get("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res.body, "<a href=\"/backend_setting/index.html?error=invalid&amp;x=&#34;&lt;&gt;\">See Other</a>.\n");
}

TEST(Redirect, RelativeTargetsResolveAgainstTheRequestPath) {
    struct Case {
        std::string raw_path, location, expected;
    };
    // A relative target replaces what follows the last slash of the request path: /a/b/c with
    // ../x?q=1 starts from /a/b/, climbs to /a/ and gives /a/x?q=1. A bare query keeps the whole
    // path, and a target with a leading slash or a scheme is used unchanged.
    const Case cases[] = {
        {"/assets/css", "css/", "/assets/css/"},
        {"/a/b/index.html", "./", "/a/b/"},
        {"/a/b/c", "../x?q=1", "/a/x?q=1"},
        {"/a/b/", "..", "/a/"},
        {"/a", "http://elsewhere/x", "http://elsewhere/x"},
        {"/a/b", "/abs", "/abs"},
        {"/a/b", "?q", "/a/b?q"},
    };
    for (const auto& c : cases) {
        http::Request req;
        req.raw_path = req.path = c.raw_path;
        http::Response res;
        http::redirect(req, res, 301, c.location);
        EXPECT_EQ(res.headers.get("Location"), c.expected) << c.raw_path << " + " << c.location;
        EXPECT_NE(res.body.find("Moved Permanently"), std::string::npos);
    }
}

}  // namespace
