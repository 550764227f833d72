// Failed logins remembered for a while, so that passwords cannot be guessed at speed:
// after a few failures the next attempt must wait, longer with each further failure.
//
//   auto wait = throttle.wait(user, address, now);   // zero: the attempt may go ahead
//   ... check the password ...
//   ok ? throttle.succeeded(user, address) : throttle.failed(user, address, now);
//
// Counted per user name and client address together (the guesser), per address (one
// client trying many names) and per user name (many clients trying one name). The last
// waits at most a minute, so nobody can keep a staff member out for long; a success
// clears the user's own counts. Failures are forgotten a quarter of an hour after the
// last one. Safe to call from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

class LoginThrottle {
public:
    using Clock = std::chrono::system_clock;

    struct Rule {
        int free_failures;              // failures before the first wait
        std::chrono::seconds first;     // the first wait, doubled with each further failure
        std::chrono::seconds longest;
    };
    static constexpr Rule kPerUserAndAddress{5, std::chrono::seconds(15), std::chrono::minutes(15)};
    static constexpr Rule kPerAddress{30, std::chrono::seconds(15), std::chrono::minutes(5)};
    static constexpr Rule kPerUser{10, std::chrono::seconds(5), std::chrono::minutes(1)};
    static constexpr std::chrono::minutes kForgetAfter{15};
    // Counts kept at most; the oldest go first beyond it.
    static constexpr std::size_t kMaxEntries = 100'000;

    // How long before an attempt for this user from this address is taken; zero: now.
    std::chrono::seconds wait(std::string_view user, std::string_view address, Clock::time_point now);
    void failed(std::string_view user, std::string_view address, Clock::time_point now);
    void succeeded(std::string_view user, std::string_view address);

private:
    struct Count {
        int failures = 0;
        Clock::time_point last;
    };
    static std::chrono::seconds wait_of(const Count& count, const Rule& rule, Clock::time_point now);
    void forget_old(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Count, std::less<>> counts_;  // "u:" user, "a:" address, "ua:" both
};

}  // namespace core
