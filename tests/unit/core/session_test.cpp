// The session cookie: values survive the trip, every alteration and every foreign or
// stale cookie reads as an empty session, the cookie's attributes are exact.
#include "staff/session.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// 2024-01-01 00:00:00 UTC
const Time kStart = Time(std::chrono::seconds(1704067200));

class SessionTest : public ::testing::Test {
protected:
    // The store's clock captures this and reads the member at each call, so a test moves time for
    // an existing store just by assigning to now.
    Time now = kStart;
    staff::SessionStore store{"a secret key for tests", [this] { return now; }};

    // Returns what lies between the prefix and the first semicolon. For "tarvo-session=abc.def;
    // Path=/" the prefix has 14 characters and the semicolon is at 21, which leaves the 7
    // characters "abc.def". A line shorter than the prefix makes substr throw.
    static std::string cookie_value(const http::Response& res) {
        std::string line(res.headers.get("Set-Cookie"));
        std::string prefix = "tarvo-session=";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        return line.substr(prefix.size(), line.find(';') - prefix.size());
    }

    // The value sits between two other cookies, so read has to pick it by name and stop at the
    // separator. It is inserted as given, which lets tests pass malformed text.
    static http::Request with_cookie(const std::string& value) {
        http::Request r;
        r.headers.add("Cookie", "other=1; tarvo-session=" + value + "; last=2");
        return r;
    }

    std::string saved(const staff::Session& s) {
        http::Response res;
        // save answers with an empty string on success and with the problem's text otherwise.
        EXPECT_EQ(store.save(s, res), "");
        return cookie_value(res);
    }

    staff::Session login() {
        staff::Session s;
        s.set("user_id", "E001");
        s.set("user_name", "somchai");
        s.set("full_name", "สมชาย ใจดี");
        return s;
    }
};

TEST_F(SessionTest, OddValuesSurviveInAValidCookieValue) {
    staff::Session s;
    s.set("user_id", " 42 ");
    s.set("user_name", "a;b=c,d \"quoted\" \\ back");
    s.set("full_name", "สมชาย ใจดี");
    s.set("empty", "");
    // The explicit length of 8 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "nul".
    s.set("binary", std::string("nul\0and\xff", 8));
    const std::string value = saved(s);
    for (char c : value) {
        // Letters, digits, minus and underscore are the base64url alphabet, and the dot separates
        // payload from signature. Blanks, commas, semicolons and quotes have a meaning of their
        // own in cookie headers and must not show up.
        bool cookie_octet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.';
        EXPECT_TRUE(cookie_octet) << value;
    }
    staff::Session back = store.read(with_cookie(value));
    // The whole map is compared because get answers "" for a missing key too, so it could not tell
    // whether the entry named empty had survived.
    EXPECT_EQ(back.values, s.values);
    EXPECT_TRUE(back.has_back_office_user());
    EXPECT_EQ(back.get("missing"), "");
}

TEST_F(SessionTest, AttributesOfSavingAndDeleting) {
    http::Response res;
    ASSERT_EQ(store.save(login(), res), "");
    // The value is taken from the response itself, so this pins only the attributes. Both
    // lifetimes say the same: 28800 seconds are 8 hours, and the clock stands at midnight, hence
    // 08:00:00.
    EXPECT_EQ(std::string(res.headers.get("Set-Cookie")),
              "tarvo-session=" + cookie_value(res) +
                  "; Path=/; Expires=Mon, 01 Jan 2024 08:00:00 GMT; Max-Age=28800; HttpOnly; SameSite=Lax");

    http::Response del;
    // Deleting sends an empty value that has already expired, whatever the store's clock says:
    // Max-Age=0 and a date one second after the epoch.
    EXPECT_EQ(store.save_deleting(del), "");
    EXPECT_EQ(std::string(del.headers.get("Set-Cookie")),
              "tarvo-session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Max-Age=0; HttpOnly; SameSite=Lax");

    // The day of the month is padded to two digits, 06 and not 6.
    EXPECT_EQ(staff::session_codec::http_date(Time(std::chrono::seconds(784111777))), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST_F(SessionTest, EveryAlteredCharacterIsRefused) {
    const std::string value = saved(login());
    // Without this check the loop below would also pass if read refused every cookie.
    ASSERT_FALSE(store.read(with_cookie(value)).values.empty());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The dot matters beside the letters: it adds a second separator or replaces part of the
        // text, so the split itself is tested. A replacement equal to the present character is
        // skipped, since that cookie is still valid.
        for (char replacement : {'A', 'B', '-', '_', '.'}) {
            if (value[i] == replacement) continue;
            std::string altered = value;
            altered[i] = replacement;
            EXPECT_TRUE(store.read(with_cookie(altered)).values.empty()) << "position " << i << ": " << altered;
        }
    }
    EXPECT_TRUE(store.read(with_cookie(value + "A")).values.empty());
    EXPECT_TRUE(store.read(with_cookie(value.substr(0, value.size() - 1))).values.empty());
    EXPECT_TRUE(store.read(with_cookie("A" + value)).values.empty());
}

TEST_F(SessionTest, AnotherKeyAnotherCookieNameOrAnEmptyKey) {
    const std::string value = saved(login());
    // Both stores share the clock, so the key is the only thing that can cause the refusal.
    staff::SessionStore other("another key", [this] { return now; });
    EXPECT_TRUE(other.read(with_cookie(value)).values.empty());

    // A value sealed for this cookie but with another key's signature.
    const std::string payload = staff::session_codec::pack(login().values, 1704067200);
    EXPECT_TRUE(store.read(with_cookie(staff::session_codec::seal(payload, "another key"))).values.empty());
    // The same payload under the store's own key is accepted, which proves that the line above
    // fails because of the signature and not because of the payload.
    EXPECT_FALSE(store.read(with_cookie(staff::session_codec::seal(payload, "a secret key for tests"))).values.empty());

    // The value is only accepted under its own cookie name.
    http::Request elsewhere;
    // This name begins with the real cookie's name, so a lookup that compared only the beginning
    // would wrongly take it.
    elsewhere.headers.add("Cookie", "tarvo-session-old=" + value);
    EXPECT_TRUE(store.read(elsewhere).values.empty());

    staff::SessionStore keyless("", [this] { return now; });
    http::Response res;
    EXPECT_FALSE(keyless.save(login(), res).empty());
    EXPECT_FALSE(res.headers.has("Set-Cookie"));
    EXPECT_TRUE(keyless.read(with_cookie(value)).values.empty());
}

TEST_F(SessionTest, ASignatureIsGoodForTheCookiesEightHoursAndNeverFromTheFuture) {
    const std::string value = saved(login());
    struct Case {
        // Both limits are inclusive: exactly 8 hours old and exactly 60 seconds ahead still pass,
        // one second more on either side does not.
        std::chrono::seconds read_at;  // after signing; negative: the reader's clock is behind
        bool accepted;
    } cases[] = {
        {0s, true},
        {8h, true},
        {8h + 1s, false},
        {30 * 24h, false},
        {-60s, true},  // another instance's clock a little behind
        {-61s, false},
        {-1h, false},
    };
    for (const Case& c : cases) {
        // Only the reader's clock moves; the cookie was signed once at kStart. A refused cookie
        // reads as an empty session, so get gives "".
        now = kStart + c.read_at;
        EXPECT_EQ(store.read(with_cookie(value)).get("user_id"), c.accepted ? "E001" : "") << c.read_at.count() << " s";
    }
    // Saving again signs anew, and a signature far in the future (a forged clock) is refused.
    now = kStart + 7h;
    // Signed again at 7 hours and read at 15, when the first cookie would be 7 hours past its
    // limit. The name can only come from a new signing time.
    const std::string renewed = saved(store.read(with_cookie(value)));
    now += 8h;
    EXPECT_EQ(store.read(with_cookie(renewed)).get("user_name"), "somchai");
    // The payload is correctly signed but dated a year ahead, 1704067200 + 31536000 = 1735603200,
    // so its time alone must cause the refusal.
    const std::string payload = staff::session_codec::pack(login().values, 1704067200 + 365 * 24 * 3600);
    now = kStart;
    EXPECT_TRUE(store.read(with_cookie(staff::session_codec::seal(payload, "a secret key for tests"))).values.empty());
}

TEST_F(SessionTest, MalformedCookiesAreEmptySessions) {
    // The key must equal the fixture's; otherwise the sealed rows below would be refused for their
    // signature and never test the payload.
    const std::string key = "a secret key for tests";
    const std::string good = saved(login());
    // The substring starts at the dot and includes it, so text + mac has the shape of a cookie.
    const std::string mac = good.substr(good.find('.'));
    // Byte strings with zeros need explicit lengths: 6 is a four-byte length and two characters,
    // 10 is two lengths with one character each. One row announces 5 bytes and brings 2, the last
    // names the key k twice. The literal is split before "ab" because those letters would
    // otherwise extend the hex escape.
    const std::string cookies[] = {
        "",
        "nodot",
        ".",
        "a.b.c",
        "!!!!" + mac,
        good.substr(0, good.find('.')) + ".short",
        std::string(5000, 'A') + mac,
        // Signed correctly, but not a payload the store writes.
        staff::session_codec::seal("", key),
        staff::session_codec::seal("1234567", key),
        staff::session_codec::seal(std::string(8, '\0') + std::string("\x00\x00\x00\x05" "ab", 6), key),
        staff::session_codec::seal(std::string(8, '\0') + std::string("\x00\x00\x00\x01k\x00\x00\x00\x01v", 10) +
                                      std::string("\x00\x00\x00\x01k\x00\x00\x00\x01w", 10),
                                  key),
    };
    for (const auto& c : cookies) EXPECT_TRUE(store.read(with_cookie(c)).values.empty()) << c;
    EXPECT_TRUE(store.read(http::Request{}).values.empty());

    staff::Session huge;
    // Base64 turns 3 bytes into 4 characters, so 4000 bytes need more than 5300, beyond the
    // roughly 4096 bytes browsers keep for one cookie.
    huge.set("user_id", std::string(4000, 'x'));
    http::Response res;
    EXPECT_EQ(store.save(huge, res), "the session is too large for its cookie");
    EXPECT_FALSE(res.headers.has("Set-Cookie"));
}

TEST(SessionCodec, Base64UrlIsStrict) {
    // Lengths 0 to 3 cover a full group and both shorter endings; the last string adds a zero byte
    // and bytes above 127.
    for (std::string bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                              std::string("\xff\xfe\xfd\x00", 4)}) {
        EXPECT_EQ(staff::session_codec::base64url_decode(staff::session_codec::base64url_encode(bytes)), bytes);
    }
    // The 16 bits split into 62, 63 and 60 after two zero bits are added, which gives -, _ and 8.
    // The first two are where this alphabet differs from ordinary base64.
    EXPECT_EQ(staff::session_codec::base64url_encode("\xfb\xff"), "-_8");
    // Z and g are 011001 and 100000: eight bits make f and the remaining four are zero. In Zh the
    // remainder is 0001, and accepting it would give one value two spellings.
    EXPECT_EQ(staff::session_codec::base64url_decode("Zg"), "f");
    EXPECT_EQ(staff::session_codec::base64url_decode("Zh"), std::nullopt);  // stray bits
    EXPECT_EQ(staff::session_codec::base64url_decode("Zg=="), std::nullopt);
    // One character holds only six bits, too few for a byte.
    EXPECT_EQ(staff::session_codec::base64url_decode("Z"), std::nullopt);
    EXPECT_EQ(staff::session_codec::base64url_decode("Zm+v"), std::nullopt);
}

}  // namespace
