/*
 * Pins the content fingerprint to the first 16 hex digits of the SHA-256, in lower case, and
 * checks when a query string names it.
 */
#include <gtest/gtest.h>

#include "http/fingerprint.hpp"

namespace {

TEST(Fingerprint, IsTheStartOfTheContentsSha256) {
    EXPECT_EQ(http::fingerprint("abc"), "ba7816bf8f01cfea");
    EXPECT_EQ(http::fingerprint(""), "e3b0c44298fc1c14");
}

// The v parameter may stand anywhere among the others, but its name and its whole value must
// match, letter case included.
TEST(Fingerprint, TheQueryMustNameItExactly) {
    const std::string print = "ba7816bf8f01cfea";
    struct Case {
        const char* query;
        bool names;
    } cases[] = {
        {"v=ba7816bf8f01cfea", true},          {"a=1&v=ba7816bf8f01cfea", true},
        {"v=ba7816bf8f01cfea&a=1", true},      {"", false},
        {"v=", false},                         {"v=ba7816bf8f01cfe", false},
        {"v=ba7816bf8f01cfeaa", false},        {"xv=ba7816bf8f01cfea", false},
        {"V=ba7816bf8f01cfea", false},
    };
    for (const Case& c : cases) EXPECT_EQ(http::names_fingerprint(c.query, print), c.names) << c.query;
    // An empty fingerprint is never named, even by an equally empty value.
    EXPECT_FALSE(http::names_fingerprint("v=", ""));
}

}  // namespace
