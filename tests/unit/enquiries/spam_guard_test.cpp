// The form's spam defence: the signed time stamp and the limit per client address.
#include "enquiries/spam_guard.hpp"

#include <gtest/gtest.h>

#include "core/session.hpp"

namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;
using enquiries::StampCheck;

// A fixed start keeps the tests free of the real clock.
const Time kStart = Time(std::chrono::seconds(1767225600));  // 2026-01-01 00:00:00 UTC

// One variable, now, drives both clocks: the app and the session store read it through this, so a
// test ages a stamp just by assigning to it.
class StampTest : public ::testing::Test {
protected:
    StampTest() {
        app.sessions = &sessions;
        app.now = [this] { return now; };
    }
    Time now = kStart;
    // Declared after now, which its clock reads, and before app, which holds a pointer to it:
    // members are built in this order and destroyed in reverse.
    core::SessionStore sessions{"the key of the stamp tests, long enough", [this] { return now; }};
    core::App app;
};

TEST_F(StampTest, AStampIsFineFromThreeSecondsToADay) {
    // Made once at kStart. The ages below come from moving the clock, not from new stamps.
    const std::string stamp = enquiries::formStamp(app);
    struct Case {
        std::chrono::seconds age;
        StampCheck check;
    } cases[] = {
        {0s, StampCheck::TooQuick},     {2s, StampCheck::TooQuick}, {3s, StampCheck::Fine},
        {1h, StampCheck::Fine},         {24h, StampCheck::Fine},    {24h + 1s, StampCheck::Invalid},
        {-1s, StampCheck::Invalid},  // made in the future: not by this server's clock
    };
    for (const auto& c : cases) {
        // Set from kStart rather than added to, so no case depends on the one before, and -1s can
        // put the clock behind the stamp.
        now = kStart + c.age;
        EXPECT_EQ(enquiries::checkStamp(app, stamp), c.check) << c.age.count() << " s";
    }
}

TEST_F(StampTest, MissingForgedAndForeignStampsAreInvalid) {
    const std::string stamp = enquiries::formStamp(app);
    now += 10s;
    // The untouched stamp passes at ten seconds, so each refusal below comes from the change made
    // to it and not from its age.
    ASSERT_EQ(enquiries::checkStamp(app, stamp), StampCheck::Fine);
    std::string altered = stamp;
    // The choice between 'A' and 'B' makes sure that the character really changes, even if it was
    // an 'A' already.
    altered[altered.size() / 3] = altered[altered.size() / 3] == 'A' ? 'B' : 'A';
    const auto made = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStart.time_since_epoch()).count());
    const core::SessionStore other_key{"another key of the same length, or so", [this] { return now; }};
    // The last four carry a genuine seal of this store, which is not enough: the payload must
    // begin with "enquiry:" and go on with digits alone.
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
    for (const std::string& c : cases) EXPECT_EQ(enquiries::checkStamp(app, c), StampCheck::Invalid) << c;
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

}  // namespace
