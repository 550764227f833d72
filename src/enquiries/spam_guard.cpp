/*
 * Judges whether a form was filled in at a human pace and whether its sender has sent too often.
 * The first test keeps nothing on the server: formStamp seals the current time into the form, and
 * checkStamp unseals it and works out the age. The second, SendLimit, keeps recent send times per
 * address in memory behind a mutex, so its counts start afresh with a new object.
 */
#include "enquiries/spam_guard.hpp"

#include <charconv>

#include "core/session.hpp"

namespace enquiries {

namespace {

// The prefix marks a sealed text as a form stamp, so something else sealed by the same sessions
// object does not pass as one.
constexpr std::string_view kStampPrefix = "enquiry:";

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string formStamp(const core::App& app) {
    return app.sessions->seal(std::string(kStampPrefix) + std::to_string(unix_seconds(app.now())));
}

StampCheck checkStamp(const core::App& app, std::string_view stamp) {
    auto payload = app.sessions->unseal(stamp);
    if (!payload || !payload->starts_with(kStampPrefix)) return StampCheck::Invalid;
    std::int64_t made = 0;
    const char* first = payload->data() + kStampPrefix.size();
    const char* last = payload->data() + payload->size();
    auto [end, ec] = std::from_chars(first, last, made);
    if (ec != std::errc{} || end != last) return StampCheck::Invalid;
    const std::int64_t age = unix_seconds(app.now()) - made;
    // A negative age means the stamp is later than the present clock. Ages are whole seconds:
    // 86400 is still accepted, 86401 is not.
    if (age < 0 || age > std::chrono::duration_cast<std::chrono::seconds>(kLongestFill).count()) {
        return StampCheck::Invalid;
    }
    return age < kShortestFill.count() ? StampCheck::TooQuick : StampCheck::Fine;
}

bool SendLimit::allow(std::string_view remote, Clock::time_point now) {
    // Cuts at the last colon, so "host:5000" and "host:5001" share one count; without a colon the
    // whole text is the key.
    const std::string_view address = remote.substr(0, remote.rfind(':'));
    std::lock_guard lock(mutex_);
    if (sent_.size() >= kMaxAddresses) {
        // back() needs a queue that is not empty. This holds because a queue that is new or
        // emptied below is under both limits and gets the present time before the lock is
        // released.
        std::erase_if(sent_, [&](const auto& entry) { return entry.second.back() < now - std::chrono::hours(24); });
        if (sent_.size() >= kMaxAddresses) sent_.erase(sent_.begin());
    }
    auto it = sent_.find(address);
    if (it == sent_.end()) it = sent_.emplace(std::string(address), std::deque<Clock::time_point>{}).first;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - std::chrono::hours(24)) times.pop_front();
    const auto recent = static_cast<std::size_t>(
        std::count_if(times.begin(), times.end(), [&](Clock::time_point t) { return t > now - kWindow; }));
    // A refused attempt is not recorded, so trying again does not lengthen the wait.
    if (recent >= kPerWindow || times.size() >= kPerDay) return false;
    times.push_back(now);
    return true;
}

}  // namespace enquiries
