// The browser a staff member logged in with before: the cookie "tarvo-device", set by each
// successful login, names the employee and a random number for that browser, signed with
// the session key. It lives long (half a year), is HttpOnly and is sent to "/login" only.
// While strangers' failed guesses hold a staff member's logins back, a browser of theirs
// that has not failed itself still gets its password checked (login_throttle.hpp), so
// nobody can keep a staff member out by guessing wrong on purpose.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace staff {

class SessionStore;

inline constexpr std::string_view kDeviceCookie = "tarvo-device";
inline constexpr std::chrono::seconds kDeviceLifetime{180LL * 24 * 3600};

struct LoginDevice {
    std::string employee;  // EMP_ID of the staff member who logged in with it
    std::string id;        // random, one per browser
};

// The request's device cookie when it is signed with the session key and younger than
// its lifetime (and not from the future).
std::optional<LoginDevice> read_login_device(const SessionStore& sessions, const http::Request& request,
                                             std::chrono::system_clock::time_point now);

// Adds the device cookie for this employee, signed now: the browser's own number when it
// already holds one, else a new one. Nothing when no random number can be had.
void save_login_device(const SessionStore& sessions, const http::Request& request, http::Response& response,
                       std::string_view employee, std::chrono::system_clock::time_point now);

}  // namespace staff
