// Origins as browsers name them, and whether a request comes from the site's own.
#include "web/origin.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Origin, IsSchemeHostAndPortWithoutTheDefaultPort) {
    struct Case {
        const char* url;
        const char* origin;  // nullptr: none
    };
    // A default port is dropped only for its own scheme: 443 goes from https, but 80 stays there.
    // Scheme and host come out in lower case; path, query and the user:pw part are left out. An
    // address without a web scheme or without a host has no origin, and neither has null, which
    // browsers send for an opaque one.
    const Case cases[] = {
        {"http://127.0.0.1:9901", "http://127.0.0.1:9901"},
        {"HTTPS://Shop.Example:443/backend_setting/main.html?x=1", "https://shop.example"},
        {"http://shop.example:80", "http://shop.example"},
        {"https://shop.example:80", "https://shop.example:80"},
        {"http://user:pw@evil.example/", "http://evil.example"},
        {"null", nullptr},
        {"file:///etc/passwd", nullptr},
        {"//shop.example", nullptr},
        {"http://", nullptr},
    };
    for (const Case& c : cases) {
        auto got = web::origin_of(c.url);
        if (c.origin) {
            ASSERT_TRUE(got) << c.url;
            EXPECT_EQ(*got, c.origin) << c.url;
        } else {
            // The macro evaluates the streamed text only when the expectation fails, which is when
            // got holds a value, so the dereference never meets an empty one.
            EXPECT_FALSE(got) << c.url << " gave " << *got;
        }
    }
    // The list is split at commas; blanks around an entry and a lone slash at its end are dropped.
    EXPECT_EQ(web::parse_site_origins(" https://shop.example/, http://10.0.0.5:9901 "),
              (std::vector<std::string>{"https://shop.example", "http://10.0.0.5:9901"}));
    EXPECT_EQ(web::parse_site_origins(""), std::vector<std::string>{});
    // A path or a missing scheme gives no list at all, which is not the same as an empty list.
    EXPECT_FALSE(web::parse_site_origins("https://shop.example/back"));
    EXPECT_FALSE(web::parse_site_origins("shop.example"));
}

TEST(Origin, ARequestComesFromItsOwnOriginOrNamesNone) {
    struct Case {
        const char* what;
        http::Headers headers;
        std::vector<std::string> own;
        bool own_origin;
    };
    auto headers = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
        http::Headers h;
        for (const auto& [name, value] : fields) h.set(name, value);
        return h;
    };
    // While own is empty, the Host header decides; once it has entries they take its place, so the
    // Host's own origin is refused in the last case. The opaque null counts as a named origin that
    // is not the site's, not as an absent header.
    const Case cases[] = {
        {"no Origin, no Referer", headers({{"Host", "127.0.0.1:9901"}}), {}, true},
        {"the Host's origin", headers({{"Host", "127.0.0.1:9901"}, {"Origin", "http://127.0.0.1:9901"}}), {}, true},
        {"another port of the host", headers({{"Host", "127.0.0.1:9901"}, {"Origin", "http://127.0.0.1:8080"}}), {}, false},
        {"a Referer of another site", headers({{"Host", "127.0.0.1:9901"}, {"Referer", "http://evil.example/x"}}), {}, false},
        {"Origin wins over Referer",
         headers({{"Host", "127.0.0.1:9901"}, {"Origin", "http://evil.example"}, {"Referer", "http://127.0.0.1:9901/"}}),
         {},
         false},
        {"an opaque origin", headers({{"Host", "127.0.0.1:9901"}, {"Origin", "null"}}), {}, false},
        {"behind a proxy, the setting", headers({{"Host", "127.0.0.1:9901"}, {"Origin", "https://shop.example"}}),
         {"https://shop.example"}, true},
        {"the setting replaces the Host", headers({{"Host", "127.0.0.1:9901"}, {"Origin", "http://127.0.0.1:9901"}}),
         {"https://shop.example"}, false},
    };
    for (const Case& c : cases) {
        http::Request request;
        request.headers = c.headers;
        EXPECT_EQ(web::from_own_origin(request, c.own), c.own_origin) << c.what;
    }
}

TEST(Origin, AbsoluteAddressesUseTheSettingElseAPlainHost) {
    const struct {
        const char* host;
        std::vector<std::string> own;
        const char* origin;
    } cases[] = {
        {"127.0.0.1:9901", {}, "http://127.0.0.1:9901"},
        {"Shop.Example", {}, "http://shop.example"},
        {"[::1]:8080", {}, "http://[::1]:8080"},
        {"127.0.0.1:9901", {"https://shop.example", "https://www.shop.example"}, "https://shop.example"},
        // A Host that is no plain host name cannot bend the site's addresses.
        {"evil.example/\"><script>", {}, "http://localhost"},
        {"a b", {}, "http://localhost"},
        {"", {}, "http://localhost"},
    };
    for (const auto& c : cases) {
        http::Request request;
        request.headers.set("Host", c.host);
        EXPECT_EQ(web::public_origin(request, c.own), c.origin) << c.host;
    }
}

}  // namespace
