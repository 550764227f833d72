// The waits of the login throttle, on a clock the test moves.
#include "staff/login_throttle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using staff::LoginThrottle;
using std::chrono::minutes;
using std::chrono::seconds;

const LoginThrottle::Clock::time_point kStart = LoginThrottle::Clock::time_point(std::chrono::hours(500000));

// An attempt from a client without a device cookie. The texts must outlive the attempt.
LoginThrottle::Attempt stranger(std::vector<std::string> employees, std::string_view typed, std::string_view address) {
    return {std::move(employees), typed, address, {}, {}};
}

LoginThrottle::Attempt from_device(std::vector<std::string> employees, std::string_view typed,
                                   std::string_view address, std::string_view device, std::string_view owner) {
    return {std::move(employees), typed, address, device, owner};
}

TEST(LoginThrottle, AGuesserWaitsLongerWithEachFailureUpToACap) {
    LoginThrottle t;
    auto now = kStart;
    const auto guess = stranger({"E001"}, "somchai", "203.0.113.5:1000");
    for (int i = 0; i < 4; ++i) t.failed(guess, now);
    EXPECT_EQ(t.wait(stranger({"E001"}, "8850001", "203.0.113.5:2000"), now), seconds(0)) << "four failures are free";
    t.failed(guess, now);
    EXPECT_EQ(t.wait(stranger({"E001"}, "8850001", "203.0.113.5:3000"), now), seconds(15))
        << "any port, the barcode as well as the name";
    EXPECT_EQ(t.wait(guess, now + seconds(10)), seconds(5));
    EXPECT_EQ(t.wait(guess, now + seconds(15)), seconds(0));
    t.failed(guess, now += seconds(15));
    EXPECT_EQ(t.wait(guess, now), seconds(30));
    for (int i = 0; i < 20; ++i) t.failed(guess, now);
    EXPECT_EQ(t.wait(guess, now), minutes(15));
    // Forgotten a quarter of an hour after the last failure.
    EXPECT_EQ(t.wait(guess, now + minutes(16)), seconds(0));
}

TEST(LoginThrottle, ANameThatIsNobodysIsCountedAsTypedWithoutCaseOrTrailingBlanks) {
    LoginThrottle t;
    for (int i = 0; i < 5; ++i) t.failed(stranger({}, "nobody", "203.0.113.5:1"), kStart);
    EXPECT_EQ(t.wait(stranger({}, "Nobody  ", "203.0.113.5:2"), kStart), seconds(15));
    EXPECT_EQ(t.wait(stranger({}, "nobody2", "203.0.113.5:2"), kStart), seconds(0));
}

TEST(LoginThrottle, StrangersHoldBackStrangersButNotTheStaffMembersOwnBrowser) {
    LoginThrottle t;
    std::vector<std::string> addresses;
    for (int i = 0; i < 200; ++i) addresses.push_back("198.51.100." + std::to_string(i) + ":1");
    for (const std::string& address : addresses) t.failed(stranger({"E001"}, "somchai", address), kStart);
    // From a fresh address a stranger waits the per-employee cap, whichever name is typed.
    EXPECT_EQ(t.wait(stranger({"E001"}, "somchai", "192.0.2.1:5"), kStart), minutes(1));
    EXPECT_EQ(t.wait(stranger({"E001"}, "8850001", "192.0.2.1:5"), kStart), minutes(1));
    // Another employee does not wait at all.
    EXPECT_EQ(t.wait(stranger({"E002"}, "malee", "192.0.2.1:5"), kStart), seconds(0));

    // The browser somchai logged in with before goes ahead, from any address.
    const auto own = from_device({"E001"}, "somchai", "198.51.100.7:9", "device-1", "E001");
    EXPECT_EQ(t.wait(own, kStart), seconds(0));
    // A device cookie of another employee is a stranger's.
    EXPECT_EQ(t.wait(from_device({"E001"}, "somchai", "192.0.2.1:5", "device-2", "E002"), kStart), minutes(1));

    // That browser's own failures count on their own: five free, then it waits like a guesser.
    for (int i = 0; i < 5; ++i) t.failed(own, kStart);
    EXPECT_EQ(t.wait(own, kStart), seconds(15));
    EXPECT_EQ(t.wait(from_device({"E001"}, "somchai", "192.0.2.9:1", "device-3", "E001"), kStart), seconds(0));
    t.succeeded(from_device({"E001"}, "somchai", "192.0.2.9:1", "device-1", "E001"));
    EXPECT_EQ(t.wait(own, kStart), seconds(0));
    // Its success leaves the strangers' count standing.
    EXPECT_EQ(t.wait(stranger({"E001"}, "somchai", "192.0.2.1:5"), kStart), minutes(1));
}

TEST(LoginThrottle, OneAddressTryingManyNamesIsSlowedAndASuccessClearsItsEmployee) {
    LoginThrottle t;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("user" + std::to_string(i));
    for (const std::string& name : names) t.failed(stranger({}, name, "203.0.113.9:1"), kStart);
    EXPECT_EQ(t.wait(stranger({}, "someone-new", "203.0.113.9:2"), kStart), seconds(15));
    EXPECT_EQ(t.wait(stranger({"E001"}, "somchai", "203.0.113.9:2"), kStart), seconds(15));
    EXPECT_EQ(t.wait(stranger({}, "someone-new", "192.0.2.1:2"), kStart), seconds(0));

    LoginThrottle u;
    for (int i = 0; i < 10; ++i) u.failed(stranger({"E001"}, "somchai", "203.0.113.5:1"), kStart);
    u.succeeded(stranger({"E001"}, "8850001", "203.0.113.5:9"));
    EXPECT_EQ(u.wait(stranger({"E001"}, "somchai", "203.0.113.5:1"), kStart), seconds(0));
}

// The flood that used to empty the table: made-up names from many addresses, far more
// than it holds. The oldest of those go; the real employee's count stays.
TEST(LoginThrottle, AFloodOfMadeUpNamesNeverPushesOutARealEmployeesCount) {
    LoginThrottle t;
    for (int i = 0; i < 20; ++i) t.failed(stranger({"E001"}, "somchai", "198.51.100.1:1"), kStart);
    const auto fresh = stranger({"E001"}, "somchai", "192.0.2.1:5");
    ASSERT_EQ(t.wait(fresh, kStart), minutes(1));

    const int flood = static_cast<int>(LoginThrottle::kMaxEntries) + 20'000;
    std::vector<std::string> addresses;
    for (int i = 0; i < 2080; ++i) addresses.push_back("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":1");
    std::string name;
    for (int i = 0; i < flood; ++i) {
        name = "made-up-" + std::to_string(i);
        t.failed(stranger({}, name, addresses[static_cast<std::size_t>(i) % addresses.size()]), kStart + seconds(1));
    }
    EXPECT_LE(t.other_counts(), LoginThrottle::kMaxEntries);
    EXPECT_EQ(t.employee_counts(), 1u);
    EXPECT_EQ(t.wait(fresh, kStart + seconds(1)), seconds(59));
    // The flooding addresses are still the ones counted most recently, so still held back.
    EXPECT_GT(t.wait(stranger({}, "another", addresses[7]), kStart + seconds(1)), seconds(0));
}

}  // namespace
