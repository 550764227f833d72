// The counts of failed logins and the waits they impose.
#include "core/login_throttle.hpp"

#include <algorithm>
#include <cctype>

namespace core {
namespace {

// User names compare as the ERP's collation usually does: without letter case or
// trailing blanks, so "Somchai " is the same guess target as "somchai".
std::string user_key(std::string_view user) {
    while (!user.empty() && user.back() == ' ') user.remove_suffix(1);
    std::string out(user);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The client's address without its port: "203.0.113.5:51234" is "203.0.113.5".
std::string_view address_key(std::string_view remote) { return remote.substr(0, remote.rfind(':')); }

}  // namespace

std::chrono::seconds LoginThrottle::wait_of(const Count& count, const Rule& rule, Clock::time_point now) {
    if (count.failures < rule.free_failures || now - count.last > kForgetAfter) return std::chrono::seconds(0);
    const int doublings = std::min(count.failures - rule.free_failures, 20);
    const std::chrono::seconds wait = std::min<std::chrono::seconds>(rule.first * (1LL << doublings), rule.longest);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - count.last);
    return waited >= wait ? std::chrono::seconds(0) : wait - waited;
}

std::chrono::seconds LoginThrottle::wait(std::string_view user, std::string_view address, Clock::time_point now) {
    const std::string u = user_key(user);
    const std::string a(address_key(address));
    std::lock_guard lock(mutex_);
    std::chrono::seconds longest(0);
    const std::pair<std::string, const Rule*> keys[] = {
        {"ua:" + u + "\n" + a, &kPerUserAndAddress}, {"a:" + a, &kPerAddress}, {"u:" + u, &kPerUser}};
    for (const auto& [key, rule] : keys) {
        if (auto found = counts_.find(key); found != counts_.end()) longest = std::max(longest, wait_of(found->second, *rule, now));
    }
    return longest;
}

void LoginThrottle::failed(std::string_view user, std::string_view address, Clock::time_point now) {
    const std::string u = user_key(user);
    const std::string a(address_key(address));
    std::lock_guard lock(mutex_);
    if (counts_.size() >= kMaxEntries) forget_old(now);
    for (const std::string& key : {"ua:" + u + "\n" + a, "a:" + a, "u:" + u}) {
        Count& count = counts_[key];
        if (now - count.last > kForgetAfter) count.failures = 0;
        ++count.failures;
        count.last = now;
    }
}

void LoginThrottle::succeeded(std::string_view user, std::string_view address) {
    const std::string u = user_key(user);
    std::lock_guard lock(mutex_);
    counts_.erase("ua:" + u + "\n" + std::string(address_key(address)));
    counts_.erase("u:" + u);
}

void LoginThrottle::forget_old(Clock::time_point now) {
    std::erase_if(counts_, [&](const auto& entry) { return now - entry.second.last > kForgetAfter; });
    // Still full: a flood of distinct names; the counts start afresh rather than grow.
    if (counts_.size() >= kMaxEntries) counts_.clear();
}

}  // namespace core
