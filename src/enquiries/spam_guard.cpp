/*
 * Issues and checks the signed stamps of the enquiry form, and counts sends per client. form_stamp
 * seals a prefix, the time and a random part with the session sealer; check_stamp unseals the
 * text, judges its age and hands the payload back as the key under which its use is recorded.
 * SendLimit keeps its counts in memory under the text client_key makes of the remote address, so
 * addresses that give the same text share one allowance.
 */
#include "enquiries/spam_guard.hpp"

#include <arpa/inet.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "staff/session.hpp"

namespace enquiries {

namespace {

// Marks a sealed payload as a form stamp, so that one the session sealer made for another purpose
// is not accepted as such.
constexpr std::string_view kStampPrefix = "enquiry:";

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The random part of a stamp: 16 bytes as 32 hexadecimal digits.
constexpr std::size_t kNonceBytes = 16;

std::string nonce() {
    std::array<unsigned char, kNonceBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // Without the system's randomness the stamp is still signed and timed; only two
        // forms made in the same second would share it.
        return std::string(2 * kNonceBytes, '0');
    }
    std::string hex;
    for (unsigned char b : bytes) hex += fmt::format("{:02x}", b);
    return hex;
}

// Lower case only, as nonce() writes it.
bool is_nonce(std::string_view text) {
    return text.size() == 2 * kNonceBytes &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string form_stamp(const web::App& app) {
    return app.sessions->seal(fmt::format("{}{}:{}", kStampPrefix, unix_seconds(app.now()), nonce()));
}

StampCheck check_stamp(const web::App& app, std::string_view stamp, std::string* key) {
    auto payload = app.sessions->unseal(stamp);
    // The prefix test also keeps the pointer arithmetic below inside the payload.
    if (!payload || !payload->starts_with(kStampPrefix)) return StampCheck::Invalid;
    std::int64_t made = 0;
    const char* first = payload->data() + kStampPrefix.size();
    const char* last = payload->data() + payload->size();
    auto [end, ec] = std::from_chars(first, last, made);
    // "enquiry:<seconds>:<nonce>"; pages made before stamps had their nonce are still open
    // in visitors' browsers for a day: "enquiry:<seconds>".
    if (ec != std::errc{} || (end != last && (*end != ':' || !is_nonce(std::string_view(end + 1, last))))) {
        return StampCheck::Invalid;
    }
    const std::int64_t age = unix_seconds(app.now()) - made;
    // Both ends are inclusive: an age of 86400 seconds still passes, 86401 does not, and a stamp
    // from the future is refused.
    if (age < 0 || age > std::chrono::duration_cast<std::chrono::seconds>(kLongestFill).count()) {
        return StampCheck::Invalid;
    }
    // Moved out last, since the parsing above points into the payload. A TooQuick stamp fills the
    // key too; an Invalid one leaves it untouched.
    if (key) *key = std::move(*payload);
    return age < kShortestFill.count() ? StampCheck::TooQuick : StampCheck::Fine;
}

std::string client_key(std::string_view remote) {
    const std::string address(remote.substr(0, remote.rfind(':')));
    in6_addr v6{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
    const unsigned char* b = v6.s6_addr;
    const bool mapped_v4 = std::all_of(b, b + 10, [](unsigned char x) { return x == 0; }) && b[10] == 0xff &&
                           b[11] == 0xff;
    // Must come before the cut to /64: mapped addresses all begin with eight zero bytes, so every
    // IPv4 client would otherwise share one network.
    if (mapped_v4) return fmt::format("{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
    // The network's four groups as inet_ntop would write them, the rest zero.
    in6_addr network{};
    std::copy(b, b + 8, network.s6_addr);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &network, text, sizeof text);
    return std::string(text) + "/64";
}

bool SendLimit::allow(std::string_view remote, Clock::time_point now) {
    const std::string key = client_key(remote);
    const std::string_view address = key;
    std::lock_guard lock(mutex_);
    // The map is swept only when full. If no entry is a day old, the first in key order goes, so
    // the insertion below cannot pass kMaxAddresses. back() is valid because an emptied list
    // passes both limits and gets the new time before the lock is released.
    if (sent_.size() >= kMaxAddresses) {
        std::erase_if(sent_, [&](const auto& entry) { return entry.second.back() < now - std::chrono::hours(24); });
        if (sent_.size() >= kMaxAddresses) sent_.erase(sent_.begin());
    }
    auto it = sent_.find(address);
    if (it == sent_.end()) it = sent_.emplace(std::string(address), std::deque<Clock::time_point>{}).first;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - std::chrono::hours(24)) times.pop_front();
    const auto recent = static_cast<std::size_t>(
        std::count_if(times.begin(), times.end(), [&](Clock::time_point t) { return t > now - kWindow; }));
    // Refused sends are not recorded, so retrying does not lengthen the wait. After sends at
    // 10:00, 10:02 and 10:04, one at 10:05 is refused and one at 10:10 passes, as the first has
    // just left the window.
    if (recent >= kPerWindow || times.size() >= kPerDay) return false;
    times.push_back(now);
    return true;
}

}  // namespace enquiries
