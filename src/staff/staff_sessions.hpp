// Staff sessions ended on the server. The session cookie is signed, not stored, so by
// itself it stays good for its 8 hours wherever it was copied; this adds what a signature
// cannot say:
//
// - a logout ends every session of that staff member: each employee has a session
//   generation in CONFIG.NEWPXR_STAFF_SESSION, a login writes the current one into the
//   session, a logout counts it up, and a session of an older generation is over;
// - an employee the ERP no longer lists as employed (EM_STATUS "NM") is let in no more.
//
// Both are cached per employee, so a page view costs no query: the generation for a
// second (another instance's logout is known within about that), the state of employment
// for a minute. A logout here is known here at once. Safe to use from any thread.
//
//   std::int64_t g = staff.current_generation(emp_id).value();      // at login
//   session.set(std::string(kSessionGeneration), std::to_string(g));
//   staff.state(emp_id, generation) == StaffSessions::State::current // on each request
//   staff.end_sessions(emp_id);                                      // at logout
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sql/pool.hpp"

namespace staff {

// The session value that holds the generation the session was signed in.
inline constexpr std::string_view kSessionGeneration = "session_generation";

class StaffSessions {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Ages {
        // How long a generation read from the database is taken as current.
        std::chrono::milliseconds generation{1000};
        // How long the ERP's answer on an employee's employment is taken as current.
        std::chrono::milliseconds employment{60'000};
    };
    // Employees remembered at most; beyond it everything is read again.
    static constexpr std::size_t kMaxEmployees = 10'000;

    enum class State {
        current,       // employed, and the session is of the current generation
        ended,         // logged out since (here or on another instance)
        not_employed,  // the ERP no longer lists the employee as employed, or not at all
        unknown,       // the database could not be asked and nothing is known yet
    };

    StaffSessions(std::shared_ptr<sql::Pool> db, Clock now, Ages ages);
    StaffSessions(std::shared_ptr<sql::Pool> db, Clock now) : StaffSessions(std::move(db), std::move(now), Ages{}) {}

    // The generation a new session of this employee is signed in, read from the database.
    sql::Result<std::int64_t> current_generation(std::string_view employee);
    // Whether a session of this employee signed in `generation` still admits them. When
    // the database cannot be asked, the last answer it gave stands.
    State state(std::string_view employee, std::int64_t generation);
    // Ends every session of this employee.
    sql::Result<void> end_sessions(std::string_view employee);

    // The generation a session's value names: a session signed before generations were
    // kept names none and is of generation 0; nothing for a value that is no number.
    static std::optional<std::int64_t> generation_of(std::string_view value);

private:
    using Time = std::chrono::system_clock::time_point;
    struct Known {
        std::int64_t generation = 0;
        std::optional<Time> generation_read;
        bool employed = false;
        std::optional<Time> employment_read;
    };

    bool fresh(const std::optional<Time>& read, std::chrono::milliseconds age, Time now) const;
    sql::Result<std::int64_t> read_generation(std::string_view employee);
    sql::Result<bool> read_employed(std::string_view employee);
    // One logout's transaction: the generation counted up, and read back.
    sql::Result<std::int64_t> count_up(const std::string& employee);
    void remember(const std::string& employee, const std::function<void(Known&)>& change);

    std::shared_ptr<sql::Pool> db_;
    Clock now_;
    Ages ages_;
    std::mutex mutex_;
    std::unordered_map<std::string, Known> known_;
};

}  // namespace staff
