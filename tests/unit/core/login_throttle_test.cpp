// The waits of the login throttle, on a clock the test moves.
#include "core/login_throttle.hpp"

#include <gtest/gtest.h>

namespace {

using core::LoginThrottle;
using std::chrono::minutes;
using std::chrono::seconds;

const LoginThrottle::Clock::time_point kStart = LoginThrottle::Clock::time_point(std::chrono::hours(500000));

TEST(LoginThrottle, AGuesserWaitsLongerWithEachFailureUpToACap) {
    LoginThrottle t;
    auto now = kStart;
    for (int i = 0; i < 4; ++i) t.failed("somchai", "203.0.113.5:1000", now);
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:2000", now), seconds(0)) << "four failures are free";
    t.failed("somchai", "203.0.113.5:1000", now);
    EXPECT_EQ(t.wait("Somchai  ", "203.0.113.5:3000", now), seconds(15)) << "any port, any case, trailing blanks";
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:3000", now + seconds(10)), seconds(5));
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:3000", now + seconds(15)), seconds(0));
    t.failed("somchai", "203.0.113.5:1000", now += seconds(15));
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:1", now), seconds(30));
    for (int i = 0; i < 20; ++i) t.failed("somchai", "203.0.113.5:1000", now);
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:1", now), minutes(15));
    // Forgotten a quarter of an hour after the last failure.
    EXPECT_EQ(t.wait("somchai", "203.0.113.5:1", now + minutes(16)), seconds(0));
}

TEST(LoginThrottle, OthersCannotKeepAStaffMemberOutForLong) {
    LoginThrottle t;
    for (int i = 0; i < 200; ++i) t.failed("somchai", "198.51.100." + std::to_string(i) + ":1", kStart);
    // From a fresh address the real user waits at most the per-user cap.
    EXPECT_EQ(t.wait("somchai", "192.0.2.1:5", kStart), minutes(1));
    EXPECT_EQ(t.wait("somchai", "192.0.2.1:5", kStart + minutes(1)), seconds(0));
    // Another user from a fresh address does not wait at all.
    EXPECT_EQ(t.wait("malee", "192.0.2.1:5", kStart), seconds(0));
}

TEST(LoginThrottle, OneAddressTryingManyNamesIsSlowedAndASuccessClearsItsUser) {
    LoginThrottle t;
    for (int i = 0; i < 30; ++i) t.failed("user" + std::to_string(i), "203.0.113.9:1", kStart);
    EXPECT_EQ(t.wait("someone-new", "203.0.113.9:2", kStart), seconds(15));
    EXPECT_EQ(t.wait("someone-new", "192.0.2.1:2", kStart), seconds(0));

    LoginThrottle u;
    for (int i = 0; i < 5; ++i) u.failed("somchai", "203.0.113.5:1", kStart);
    u.succeeded("SOMCHAI", "203.0.113.5:9");
    EXPECT_EQ(u.wait("somchai", "203.0.113.5:1", kStart), seconds(0));
}

}  // namespace
