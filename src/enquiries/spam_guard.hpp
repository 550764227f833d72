// Spam defence of the enquiry form without outside services:
// - a field people never see (named like one a robot fills in); a form with it filled is
//   answered as if stored, and dropped;
// - a signed time stamp the page puts into the form, each one unlike any other; a form
//   sent back sooner than a person could fill it, or with a stamp that is missing, forged
//   or older than a day, is refused, and so is a stamp that has served an enquiry already
//   (recorded in the database, so every instance knows: submit.cpp);
// - a limit of enquiries per client (an IPv6 client counted by its /64 network, since
//   one connection is given a whole /64 to pick addresses from);
// - a ceiling on the enquiries the whole site accepts in an hour (submit.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "web/app.hpp"

namespace enquiries {

inline constexpr std::string_view kTrapField = "website";
inline constexpr std::string_view kStampField = "form_stamp";
inline constexpr std::chrono::seconds kShortestFill{3};
inline constexpr std::chrono::hours kLongestFill{24};

// The stamp of a form made now: the time and a random number, signed.
std::string form_stamp(const web::App& app);

enum class StampCheck { Fine, TooQuick, Invalid };
// `key`, when given, receives what a stamp that is not Invalid signs: the same for every
// copy of one stamp and for no other, to record its use by.
StampCheck check_stamp(const web::App& app, std::string_view stamp, std::string* key = nullptr);

// Who counts as one client: an IPv4 address ("203.0.113.7"), or the /64 network of an IPv6
// address ("2001:db8:1:2::/64"), from a remote "address:port"; an IPv4 address written as
// IPv6 ("::ffff:203.0.113.7") counts as itself. Anything else is taken as it stands.
std::string client_key(std::string_view remote);

// At most kPerWindow enquiries per client (client_key: its port ignored, IPv6 by /64) in
// kWindow, and kPerDay in a day. Safe to call from any thread.
class SendLimit {
public:
    using Clock = std::chrono::system_clock;
    static constexpr std::size_t kPerWindow = 3;
    static constexpr std::chrono::minutes kWindow{10};
    static constexpr std::size_t kPerDay = 10;
    static constexpr std::size_t kMaxAddresses = 100'000;

    // True, and the send counted, when the address may send one more now.
    bool allow(std::string_view remote, Clock::time_point now);

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>, std::less<>> sent_;
};

}  // namespace enquiries
