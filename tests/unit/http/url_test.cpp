// Percent-encoding, query strings and path cleaning.
#include "http/url.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
    struct Case {
        std::string in;
        bool plus_as_space;
        std::optional<std::string> out;
    };
    // One broken escape rejects the whole text, so ab%4 gives nullopt and not ab. Escapes decode
    // to bytes, not characters: %E0%B8%81 becomes the three UTF-8 bytes of one Thai letter.
    const Case cases[] = {
        {"a%20b", false, "a b"},
        {"a+b", false, "a+b"},
        {"a+b", true, "a b"},
        {"%E0%B8%81", false, "\xE0\xB8\x81"},
        {"%2f%2F", false, "//"},
        {"%", false, std::nullopt},
        {"%4", false, std::nullopt},
        {"ab%4", false, std::nullopt},
        {"%zz", false, std::nullopt},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(http::percent_decode(c.in, c.plus_as_space), c.out) << c.in;
}

TEST(Encode, PathKeepsItsDelimitersComponentDoesNot) {
    // A raw ? or # would end the path and a raw % would start an escape, so these are encoded
    // while the slashes stay.
    EXPECT_EQ(http::encode_path("/a b/ก?x#y%"), "/a%20b/%E0%B8%81%3Fx%23y%25");
    EXPECT_EQ(http::encode_path("/a:b@c;d=e,f+g!$&'()*~._-"), "/a:b@c;d=e,f+g!$&'()*~._-");
    EXPECT_EQ(http::encode_component("a/b c&d=e~"), "a%2Fb%20c%26d%3De~");
}

TEST(ParseQuery, SplitsDecodesAndKeepsOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(http::parse_query("a=1&b=x+y&a=2"), (Pairs{{"a", "1"}, {"b", "x y"}, {"a", "2"}}));
    // Empty pieces between ampersands are dropped, but a piece with an equals sign is kept even
    // when its name is empty.
    EXPECT_EQ(http::parse_query("&&flag&e=&=v"), (Pairs{{"flag", ""}, {"e", ""}, {"", "v"}}));
    // Splitting comes before decoding, so %3D and %26 end up inside the name and the value. A
    // broken escape does not lose the pair here: its text stays undecoded.
    EXPECT_EQ(http::parse_query("bad=%zz&k%3D=v%26"), (Pairs{{"bad", "%zz"}, {"k=", "v&"}}));
    EXPECT_EQ(http::parse_query("eq=a=b"), (Pairs{{"eq", "a=b"}}));
    EXPECT_TRUE(http::parse_query("").empty());
}

TEST(CleanPath, ResolvesDotsNeverAboveRootAndKeepsTrailingSlash) {
    // In /a/../../b the first .. removes a and the second has nothing left to remove, so b lands
    // under the root. Below the root a trailing slash comes only from the input: /a/b/.. gives /a,
    // but /a/b/../ gives /a/.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/"},           {"/", "/"},           {"//a//b", "/a/b"},      {"/a/./b/", "/a/b/"},
        {"/a/../../b", "/b"}, {"/a/b/..", "/a"},    {"/..", "/"},            {"a/b", "/a/b"},
        {"/a/b/../", "/a/"}, {"/./", "/"},         {"/a/.../b", "/a/.../b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(http::clean_path(in), out) << in;
}

TEST(IsCleanPath, AgreesWithTheCleanForm) {
    const char* cases[] = {
        "",      "/",     "//",      "/a",    "/a/",     "/a//",   "/a/b",    "//a",  "/a//b", "/.",
        "/..",   "/./",   "/../",    "/a/.",  "/a/..",   "/a/./b", "/a/../b", "a/b",  "a",     "/.a",
        "/a.",   "/...",  "/a/.../", "/a/b/", "/a/b//", "/ก/ข",   "/a/.b/",  "/a/..b", "/./a",
    };
    // The expected answer is computed with clean_path, so a change to the rules of one function
    // has to be made in the other too.
    for (const char* c : cases) EXPECT_EQ(http::is_clean_path(c), http::clean_path(c) == c) << '"' << c << '"';
}

TEST(HasDotDot, LooksAtWholeElementsSplitAtEitherSlash) {
    EXPECT_TRUE(http::has_dot_dot(".."));
    EXPECT_TRUE(http::has_dot_dot("/a/../b"));
    EXPECT_TRUE(http::has_dot_dot("a\\..\\b"));
    EXPECT_TRUE(http::has_dot_dot("/a/.."));
    EXPECT_FALSE(http::has_dot_dot("/a/..b/c.."));
    EXPECT_FALSE(http::has_dot_dot("/a/.../b"));
    EXPECT_FALSE(http::has_dot_dot(""));
}

}  // namespace
