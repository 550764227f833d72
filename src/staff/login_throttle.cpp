// The counts of failed logins and the waits they impose.
#include "staff/login_throttle.hpp"

#include <algorithm>
#include <cctype>

namespace staff {
namespace {

// Names compare as the ERP's collation usually does: without letter case or trailing
// blanks, so "Somchai " is the same guess target as "somchai".
std::string name_key(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string out(name);
    // The cast matters: std::tolower is undefined for negative values, which bytes of Thai UTF-8
    // text can be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The client's address without its port: "203.0.113.5:51234" is "203.0.113.5".
std::string_view address_key(std::string_view remote) { return remote.substr(0, remote.rfind(':')); }

// The cookie counts only for the employee it names: presented with another person's user name, it
// gives no separate count.
bool trusted_device(const LoginThrottle::Attempt& attempt) {
    return !attempt.device.empty() && std::find(attempt.employees.begin(), attempt.employees.end(),
                                                attempt.device_employee) != attempt.employees.end();
}

}  // namespace

// The wait doubles with each failure from free_failures on, up to rule.longest. With free_failures
// 3 and first 10 s, say, the third failure costs 10 s, the fourth 20 s, the fifth 40 s.
std::chrono::seconds LoginThrottle::wait_of(const Count& count, const Rule& rule, Clock::time_point now) {
    if (count.failures < rule.free_failures || now - count.last > kForgetAfter) return std::chrono::seconds(0);
    // The cap keeps the shift below within range however many failures pile up.
    const int doublings = std::min(count.failures - rule.free_failures, 20);
    const std::chrono::seconds wait = std::min<std::chrono::seconds>(rule.first * (1LL << doublings), rule.longest);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - count.last);
    // Elapsed time is rounded down, so an unfinished wait yields at least 1 s: 9.7 s into a 10 s
    // wait leaves 1 s, and login's count() > 0 test still holds.
    return waited >= wait ? std::chrono::seconds(0) : wait - waited;
}

// The names under which one attempt is counted; the prefixes keep the kinds apart. A recognised
// device gets its own count alone, so failures elsewhere do not delay it and its failures do not
// add to the shared counts. The last field picks the map: true for employees_, false for others_.
std::vector<LoginThrottle::Key> LoginThrottle::keys_of(const Attempt& attempt) {
    if (trusted_device(attempt)) {
        return {{"d:" + std::string(attempt.device_employee) + "\n" + std::string(attempt.device), &kPerDevice, true}};
    }
    const std::string address(address_key(attempt.address));
    std::vector<Key> keys;
    for (const std::string& employee : attempt.employees) {
        keys.push_back({"e:" + employee, &kPerUser, true});
        keys.push_back({"ea:" + employee + "\n" + address, &kPerUserAndAddress, false});
    }
    // A name that belongs to nobody is still counted, under the same rules as an employee. It goes
    // to the bounded others_, so invented names cannot grow employees_.
    if (attempt.employees.empty()) {
        const std::string name = name_key(attempt.typed);
        keys.push_back({"n:" + name, &kPerUser, false});
        keys.push_back({"na:" + name + "\n" + address, &kPerUserAndAddress, false});
    }
    keys.push_back({"a:" + address, &kPerAddress, false});
    return keys;
}

const LoginThrottle::Count* LoginThrottle::find(const Key& key) const {
    if (key.employee) {
        auto found = employees_.find(key.name);
        return found == employees_.end() ? nullptr : &found->second;
    }
    auto found = others_.find(key.name);
    return found == others_.end() ? nullptr : &found->second.count;
}

// Creates a zero count when there is none. The caller must hold mutex_ and finish with the
// reference before asking for the next key, which may evict an entry.
LoginThrottle::Count& LoginThrottle::count_for(const Key& key) {
    if (key.employee) return employees_[key.name];
    auto found = others_.find(key.name);
    if (found != others_.end()) {
        // Splicing moves the node to the young end without invalidating the iterator stored in the
        // entry.
        others_by_age_.splice(others_by_age_.end(), others_by_age_, found->second.age);
        return found->second.count;
    }
    // At the limit the entry whose last failure is oldest makes room. The map entry goes first,
    // because the list's front holds the name that finds it.
    if (others_.size() >= kMaxEntries) {
        others_.erase(others_by_age_.front());
        others_by_age_.pop_front();
    }
    others_by_age_.push_back(key.name);
    return others_.emplace(key.name, Other{{}, std::prev(others_by_age_.end())}).first->second.count;
}

// The caller holds mutex_. The list node and the map entry must go together, or a later eviction
// would work from a stale name.
void LoginThrottle::forget(const std::string& name) {
    if (employees_.erase(name) > 0) return;
    if (auto found = others_.find(name); found != others_.end()) {
        others_by_age_.erase(found->second.age);
        others_.erase(found);
    }
}

// A full sweep runs only once the map reaches the threshold, which then becomes twice what is
// left, at least 1024: 300 left gives 1024, 1500 left gives 3000. Recent employee counts are not
// evicted for room.
void LoginThrottle::forget_old_employee_counts(Clock::time_point now) {
    if (employees_.size() < sweep_employees_at_) return;
    std::erase_if(employees_, [&](const auto& entry) { return now - entry.second.last > kForgetAfter; });
    sweep_employees_at_ = std::max<std::size_t>(1024, 2 * employees_.size());
}

// The strictest of the attempt's counts decides. Asking changes no count, so being refused does
// not lengthen the wait.
std::chrono::seconds LoginThrottle::wait(const Attempt& attempt, Clock::time_point now) {
    const std::vector<Key> keys = keys_of(attempt);
    std::lock_guard lock(mutex_);
    std::chrono::seconds longest(0);
    for (const Key& key : keys) {
        if (const Count* count = find(key)) longest = std::max(longest, wait_of(*count, *key.rule, now));
    }
    return longest;
}

void LoginThrottle::failed(const Attempt& attempt, Clock::time_point now) {
    const std::vector<Key> keys = keys_of(attempt);
    std::lock_guard lock(mutex_);
    forget_old_employee_counts(now);
    for (const Key& key : keys) {
        Count& count = count_for(key);
        // The same age limit as in wait_of: after a long enough pause the series starts again at
        // one failure.
        if (now - count.last > kForgetAfter) count.failures = 0;
        ++count.failures;
        count.last = now;
    }
}

void LoginThrottle::succeeded(const Attempt& attempt) {
    const std::vector<Key> keys = keys_of(attempt);
    std::lock_guard lock(mutex_);
    for (const Key& key : keys) {
        // The address count survives a success; otherwise logging in to one account would wipe out
        // the failures made from that address against others. Comparing pointers works because
        // keys_of hands out the address of the rule itself.
        if (key.rule != &kPerAddress) forget(key.name);
    }
}

std::size_t LoginThrottle::employee_counts() {
    std::lock_guard lock(mutex_);
    return employees_.size();
}

std::size_t LoginThrottle::other_counts() {
    std::lock_guard lock(mutex_);
    return others_.size();
}

}  // namespace staff
