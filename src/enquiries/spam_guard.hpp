// Spam defence of the enquiry form without outside services:
// - a field people never see (named like one a robot fills in); a form with it filled is
//   answered as if stored, and dropped;
// - a signed time stamp the page puts into the form; a form sent back sooner than a person
//   could fill it, or with a stamp that is missing, forged or older than a day, is refused;
// - a limit of enquiries per client address.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.hpp"

namespace enquiries {

inline constexpr std::string_view kTrapField = "website";
inline constexpr std::string_view kStampField = "form_stamp";
inline constexpr std::chrono::seconds kShortestFill{3};
inline constexpr std::chrono::hours kLongestFill{24};

// The stamp of a form made now.
std::string formStamp(const core::App& app);

enum class StampCheck { Fine, TooQuick, Invalid };
StampCheck checkStamp(const core::App& app, std::string_view stamp);

// At most kPerWindow enquiries per client address (its port ignored) in kWindow, and
// kPerDay in a day. Safe to call from any thread.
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
