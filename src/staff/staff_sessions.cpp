// The session generations and states of employment behind StaffSessions, cached.
#include "staff/staff_sessions.hpp"

#include <charconv>

#include "staff/staff_sessions_sql.hpp"
#include "log/log.hpp"

namespace staff {

StaffSessions::StaffSessions(std::shared_ptr<sql::Pool> db, Clock now, Ages ages)
    : db_(std::move(db)), now_(std::move(now)), ages_(ages) {}

std::optional<std::int64_t> StaffSessions::generation_of(std::string_view value) {
    if (value.empty()) return 0;
    std::int64_t generation = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), generation);
    if (error != std::errc() || end != value.data() + value.size() || generation < 0) return std::nullopt;
    return generation;
}

// A clock set back (NTP) makes every answer old rather than young for longer.
bool StaffSessions::fresh(const std::optional<Time>& read, std::chrono::milliseconds age, Time now) const {
    return read && *read <= now && now - *read < age;
}

sql::Result<std::int64_t> StaffSessions::read_generation(std::string_view employee) {
    auto rows = db_->query(sql_text::kGeneration, {std::string(employee)});
    if (!rows.ok()) return rows.error();
    return rows.value().empty() ? std::int64_t{0} : rows.value()[0].integer(0);
}

sql::Result<bool> StaffSessions::read_employed(std::string_view employee) {
    auto rows = db_->query(sql_text::kEmployed, {std::string(employee)});
    if (!rows.ok()) return rows.error();
    return !rows.value().empty() && rows.value()[0].integer(0) > 0;
}

void StaffSessions::remember(const std::string& employee, const std::function<void(Known&)>& change) {
    std::lock_guard lock(mutex_);
    // Only sessions with a valid signature get here, so this is the site's staff; should
    // it ever grow this far, reading everything again is the price.
    if (known_.size() >= kMaxEmployees && !known_.contains(employee)) known_.clear();
    change(known_[employee]);
}

sql::Result<std::int64_t> StaffSessions::current_generation(std::string_view employee) {
    const Time now = now_();
    auto generation = read_generation(employee);
    if (!generation.ok()) return generation;
    remember(std::string(employee), [&](Known& k) {
        k.generation = generation.value();
        k.generation_read = now;
    });
    return generation;
}

StaffSessions::State StaffSessions::state(std::string_view employee, std::int64_t generation) {
    const std::string key(employee);
    const Time now = now_();
    Known known;
    {
        std::lock_guard lock(mutex_);
        if (auto found = known_.find(key); found != known_.end()) known = found->second;
    }
    // An answer read before a later one was kept (a logout here while this read ran) is
    // not kept over it.
    if (!fresh(known.generation_read, ages_.generation, now)) {
        auto read = read_generation(employee);
        if (read.ok()) {
            known.generation = read.value();
            known.generation_read = now;
            remember(key, [&](Known& k) {
                if (k.generation_read && *k.generation_read > now) return;
                k.generation = read.value();
                k.generation_read = now;
            });
        } else {
            logging::out("❌ Cannot read the session generation of employee {}: {}", employee, read.error());
            if (!known.generation_read) return State::unknown;
        }
    }
    if (!fresh(known.employment_read, ages_.employment, now)) {
        auto read = read_employed(employee);
        if (read.ok()) {
            known.employed = read.value();
            known.employment_read = now;
            remember(key, [&](Known& k) {
                if (k.employment_read && *k.employment_read > now) return;
                k.employed = read.value();
                k.employment_read = now;
            });
        } else {
            logging::out("❌ Cannot read the employment of employee {}: {}", employee, read.error());
            if (!known.employment_read) return State::unknown;
        }
    }
    if (!known.employed) return State::not_employed;
    return generation == known.generation ? State::current : State::ended;
}

sql::Result<std::int64_t> StaffSessions::count_up(const std::string& employee) {
    auto tx = db_->begin();
    if (!tx.ok()) return tx.error();
    if (auto ended = tx.value().exec(sql_text::kEndSessions, {employee}); !ended.ok()) return ended.error();
    auto rows = tx.value().query(sql_text::kGeneration, {employee});
    if (!rows.ok()) return rows.error();
    if (auto committed = tx.value().commit(); !committed.ok()) return committed.error();
    return rows.value().empty() ? std::int64_t{0} : rows.value()[0].integer(0);
}

sql::Result<void> StaffSessions::end_sessions(std::string_view employee) {
    const std::string key(employee);
    // Once more after a failure: two first logouts of one employee at once where the
    // server does not hold the key's lock (a duplicate key for the second insert), or a
    // connection lost. Counting up twice ends nothing more than once.
    auto counted = count_up(key);
    if (!counted.ok()) counted = count_up(key);
    if (!counted.ok()) return counted.error();
    const std::int64_t generation = counted.value();
    const Time now = now_();
    remember(key, [&](Known& k) {
        k.generation = generation;
        k.generation_read = now;
    });
    return {};
}

}  // namespace staff
