// Failed logins remembered for a while, so that passwords cannot be guessed at speed:
// after a few failures the next attempt must wait, longer with each further failure.
//
//   LoginThrottle::Attempt attempt{employees, typed_name, address, device};
//   auto wait = throttle.wait(attempt, now);   // zero: the attempt may go ahead
//   ... check the password ...
//   ok ? throttle.succeeded(attempt) : throttle.failed(attempt, now);
//
// An attempt is counted against the employees that the typed name or barcode belongs to
// (whichever was typed, one count per employee), or against the typed name when it names
// nobody. A stranger (a client without a device cookie of that employee) is counted per
// employee and client address together (the guesser), per address (one client trying many
// names) and per employee (many clients trying one account). A browser the employee logged
// in with before (login_device.hpp) is counted on its own only: the strangers' failures
// never hold it back, so nobody can keep a staff member out by guessing wrong on purpose.
// A success clears the counts of that client (and, for a stranger, of the employee).
// Failures are forgotten a quarter of an hour after the last one.
//
// The counts of real employees (per employee, per browser of theirs) are never pushed
// out by others: a flood of made-up names or fresh addresses can only push out the oldest
// of the other counts. Safe to call from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace staff {

class LoginThrottle {
public:
    using Clock = std::chrono::system_clock;

    struct Rule {
        int free_failures;              // failures before the first wait
        std::chrono::seconds first;     // the first wait, doubled with each further failure
        std::chrono::seconds longest;
    };
    static constexpr Rule kPerDevice{5, std::chrono::seconds(15), std::chrono::minutes(15)};
    static constexpr Rule kPerUserAndAddress{5, std::chrono::seconds(15), std::chrono::minutes(15)};
    static constexpr Rule kPerAddress{30, std::chrono::seconds(15), std::chrono::minutes(5)};
    static constexpr Rule kPerUser{10, std::chrono::seconds(5), std::chrono::minutes(1)};
    static constexpr std::chrono::minutes kForgetAfter{15};
    // Counts of names that are nobody's and of addresses kept at most; the oldest go first.
    static constexpr std::size_t kMaxEntries = 100'000;

    struct Attempt {
        // EMP_IDs of the employees the typed name or barcode belongs to; empty: nobody's.
        std::vector<std::string> employees;
        std::string_view typed;    // the name as typed
        std::string_view address;  // the client's address, a port allowed
        // The browser's device number when its device cookie is of one of `employees`;
        // empty: a stranger.
        std::string_view device;
        std::string_view device_employee;
    };

    // How long before this attempt is taken; zero: now.
    std::chrono::seconds wait(const Attempt& attempt, Clock::time_point now);
    void failed(const Attempt& attempt, Clock::time_point now);
    void succeeded(const Attempt& attempt);

    // Counts held: of real employees, and of the others.
    std::size_t employee_counts();
    std::size_t other_counts();

private:
    struct Count {
        int failures = 0;
        Clock::time_point last;
    };
    struct Other {
        Count count;
        std::list<std::string>::iterator age;  // its place in others_by_age_
    };
    struct Key {
        std::string name;
        const Rule* rule;
        bool employee;  // a real employee's count: never pushed out
    };

    static std::chrono::seconds wait_of(const Count& count, const Rule& rule, Clock::time_point now);
    static std::vector<Key> keys_of(const Attempt& attempt);
    const Count* find(const Key& key) const;
    Count& count_for(const Key& key);
    void forget(const std::string& name);
    void forget_old_employee_counts(Clock::time_point now);

    std::mutex mutex_;
    // "e:" employee, "d:" employee and device, by name.
    std::map<std::string, Count, std::less<>> employees_;
    std::size_t sweep_employees_at_ = 1024;
    // "ea:" employee and address, "n:" / "na:" a name that is nobody's (with the address),
    // "a:" address; others_by_age_ from the least recently failed.
    std::unordered_map<std::string, Other> others_;
    std::list<std::string> others_by_age_;
};

}  // namespace staff
