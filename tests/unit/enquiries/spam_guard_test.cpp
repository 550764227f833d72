// The form's spam defence: the signed time stamp and the limit per client address.
#include "enquiries/spam_guard.hpp"

#include <gtest/gtest.h>

#include "staff/session.hpp"

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;
using enquiries::StampCheck;

// A fixed start keeps the tests free of the real clock.
const Time kStart = Time(std::chrono::seconds(1767225600));  // 2026-01-01 00:00:00 UTC

class StampTest : public ::testing::Test {
protected:
    StampTest() {
        app.sessions = &sessions;
        app.now = [this] { return now; };
    }
    Time now = kStart;
    staff::SessionStore sessions{"the key of the stamp tests, long enough", [this] { return now; }};
    web::App app;
};

TEST_F(StampTest, AStampIsFineFromThreeSecondsToADay) {
    const std::string stamp = enquiries::form_stamp(app);
    struct Case {
        std::chrono::seconds age;
        StampCheck check;
    } cases[] = {
        {0s, StampCheck::TooQuick},     {2s, StampCheck::TooQuick}, {3s, StampCheck::Fine},
        {1h, StampCheck::Fine},         {24h, StampCheck::Fine},    {24h + 1s, StampCheck::Invalid},
        {-1s, StampCheck::Invalid},  // made in the future: not by this server's clock
    };
    for (const auto& c : cases) {
        now = kStart + c.age;
        EXPECT_EQ(enquiries::check_stamp(app, stamp), c.check) << c.age.count() << " s";
    }
}

TEST_F(StampTest, MissingForgedAndForeignStampsAreInvalid) {
    const std::string stamp = enquiries::form_stamp(app);
    now += 10s;
    ASSERT_EQ(enquiries::check_stamp(app, stamp), StampCheck::Fine);
    std::string altered = stamp;
    altered[altered.size() / 3] = altered[altered.size() / 3] == 'A' ? 'B' : 'A';
    const auto made = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStart.time_since_epoch()).count());
    const staff::SessionStore other_key{"another key of the same length, or so", [this] { return now; }};
    const std::string cases[] = {
        "",
        "enquiry:" + made,                        // the payload without its seal
        altered,
        stamp + "x",
        stamp.substr(0, stamp.size() - 1),
        other_key.seal("enquiry:" + made),        // sealed by another site
        sessions.seal("session:" + made),         // a seal made for something else
        sessions.seal("enquiry:" + made + "x"),
        sessions.seal("enquiry:"),
        sessions.seal("enquiry:-" + made),
    };
    for (const std::string& c : cases) EXPECT_EQ(enquiries::check_stamp(app, c), StampCheck::Invalid) << c;
}

// Every stamp is its own, so that each can serve one enquiry: its key is the same for
// every copy of one stamp, and differs between stamps made in the same second.
TEST_F(StampTest, EachStampHasAKeyOfItsOwn) {
    const std::string a = enquiries::form_stamp(app), b = enquiries::form_stamp(app);
    EXPECT_NE(a, b);
    now += 10s;
    std::string key_a, key_a_again, key_b;
    EXPECT_EQ(enquiries::check_stamp(app, a, &key_a), StampCheck::Fine);
    EXPECT_EQ(enquiries::check_stamp(app, a, &key_a_again), StampCheck::Fine);
    EXPECT_EQ(enquiries::check_stamp(app, b, &key_b), StampCheck::Fine);
    EXPECT_EQ(key_a, key_a_again);
    EXPECT_NE(key_a, key_b);
    EXPECT_LE(key_a.size(), 100u) << "fits NEWPXR_FORM_STAMP.FS_KEY";
    // A page made before stamps had their random part, still open in a browser, is
    // accepted for its day; a random part of another form is not.
    const auto made = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStart.time_since_epoch()).count());
    std::string old_key;
    EXPECT_EQ(enquiries::check_stamp(app, sessions.seal("enquiry:" + made), &old_key), StampCheck::Fine);
    EXPECT_EQ(old_key, "enquiry:" + made);
    for (const std::string& bad : {made + ":", made + ":abc", made + ":" + std::string(32, 'G'),
                                   made + ":" + std::string(33, 'a'), made + ":" + std::string(32, 'A')}) {
        EXPECT_EQ(enquiries::check_stamp(app, sessions.seal("enquiry:" + bad)), StampCheck::Invalid) << bad;
    }
}

TEST(ClientKey, AnIpv6ClientIsItsSlash64AndAnIpv4ClientItsAddress) {
    struct Case {
        const char* remote;
        const char* key;
    } cases[] = {
        {"203.0.113.7:50001", "203.0.113.7"},
        {"203.0.113.7:0", "203.0.113.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd:443", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1:50001", "2001:db8:1:2::/64"},
        {"2001:0db8:0001:0002:ffff::9:1", "2001:db8:1:2::/64"},
        {"2001:db8::7:50001", "2001:db8::/64"},
        {"2001:db8:0:3::7:1", "2001:db8:0:3::/64"},
        {"::1:8080", "::/64"},
        {"::ffff:198.51.100.4:1", "198.51.100.4"},  // IPv4 as an IPv6 socket writes it
        {"fe80::1%eth0:1", "fe80::1%eth0"},        // nothing an address parser takes: as it stands
        {"unknown", "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(enquiries::client_key(c.remote), c.key) << c.remote;
}

// The port is what follows the last colon. The IPv6 addresses stand without brackets, so cutting
// at the first colon would lump unrelated clients together.
TEST(SendLimit, ThreeInTenMinutesPerAddressWhateverItsPort) {
    enquiries::SendLimit limit;
    EXPECT_TRUE(limit.allow("203.0.113.7:50001", kStart));
    EXPECT_TRUE(limit.allow("203.0.113.7:50002", kStart + 1min));
    EXPECT_TRUE(limit.allow("203.0.113.7:50003", kStart + 2min));
    EXPECT_FALSE(limit.allow("203.0.113.7:50004", kStart + 3min));
    // One second short of ten minutes, the send at kStart still holds its place.
    EXPECT_FALSE(limit.allow("203.0.113.7:50001", kStart + 9min + 59s));
    // Other addresses, IPv6 among them, count apart.
    EXPECT_TRUE(limit.allow("203.0.113.8:50001", kStart + 3min));
    EXPECT_TRUE(limit.allow("2001:db8::7:50001", kStart + 3min));
    EXPECT_TRUE(limit.allow("2001:db8::7:50002", kStart + 3min));
    EXPECT_TRUE(limit.allow("2001:db8::7:50003", kStart + 3min));
    EXPECT_FALSE(limit.allow("2001:db8::7:50004", kStart + 3min));
    // Ten minutes after the first, one more goes; a refused try did not count.
    EXPECT_TRUE(limit.allow("203.0.113.7:50005", kStart + 10min));
    // The sends at 1, 2 and 10 minutes now fill the window. A minute later the first of them has
    // left it.
    EXPECT_FALSE(limit.allow("203.0.113.7:50006", kStart + 10min));
    EXPECT_TRUE(limit.allow("203.0.113.7:50007", kStart + 11min));
}

// Sends 20 minutes apart never meet the ten-minute limit, so a refusal here can come from the
// daily one alone. The tenth goes at 180 minutes and the eleventh is tried at 200.
TEST(SendLimit, TenADayEvenWhenSpacedOut) {
    enquiries::SendLimit limit;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(limit.allow("198.51.100.1:1000", kStart + i * 20min)) << i;
    }
    EXPECT_FALSE(limit.allow("198.51.100.1:1000", kStart + 10 * 20min));
    EXPECT_FALSE(limit.allow("198.51.100.1:1000", kStart + 23h + 59min));
    EXPECT_TRUE(limit.allow("198.51.100.2:1000", kStart + 23h + 59min));
    // A day after the first, its place is free again.
    EXPECT_TRUE(limit.allow("198.51.100.1:1000", kStart + 24h));
    // Nine sends from 20 to 180 minutes and the one at 24 hours make ten again.
    EXPECT_FALSE(limit.allow("198.51.100.1:1000", kStart + 24h + 1min));
}

TEST(SendLimit, EveryAddressOfAnIpv6NetworkCountsAsOneClient) {
    enquiries::SendLimit limit;
    EXPECT_TRUE(limit.allow("2001:db8:5:6::1:1000", kStart));
    EXPECT_TRUE(limit.allow("2001:db8:5:6::2:1000", kStart));
    EXPECT_TRUE(limit.allow("2001:db8:5:6:1234:5678:9abc:def0:1000", kStart));
    EXPECT_FALSE(limit.allow("2001:db8:5:6::4:1000", kStart));
    EXPECT_TRUE(limit.allow("2001:db8:5:7::1:1000", kStart)) << "the next /64 is another client";
}

}  // namespace
