// The session of a browser, kept in the signed cookie "tarvo-session": text values and
// the time of signing, readable by their holder but not alterable without the key. A
// cookie that is missing, altered, signed with another key, malformed, signed longer ago
// than the cookie lives or signed in the future reads as a new, empty session, silently.
// Whether a staff member's session has been ended since (a logout, a former employee) is
// asked of StaffSessions (staff_sessions.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace staff {

inline constexpr std::string_view kSessionCookie = "tarvo-session";
// How long a browser keeps the cookie (Max-Age and Expires); a value signed longer ago is
// refused too, so a copy kept beyond it opens nothing.
inline constexpr std::chrono::seconds kSessionLifetime{28800};
// A signing time ahead of the reader's clock by more than this is refused: instances of
// one site keep their clocks within it of each other (NTP), no honest cookie is newer.
inline constexpr std::chrono::seconds kSessionClockSkew{60};
// Longest cookie value written or read; browsers keep no more than about 4 KB a cookie.
inline constexpr std::size_t kSessionCookieBytes = 4096;

struct Session {
    std::map<std::string, std::string> values;

    // The value of key, or the empty text.
    std::string get(std::string_view key) const;
    void set(std::string key, std::string value) { values[std::move(key)] = std::move(value); }
    // A valid back-office session: "user_id" is a non-empty text.
    bool has_back_office_user() const { return !get("user_id").empty(); }
};

class SessionStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // key signs every cookie; clock gives the time of signing and of reading.
    explicit SessionStore(std::string key, Clock clock = [] { return std::chrono::system_clock::now(); });

    // The request's session; a new, empty one unless its cookie is valid.
    Session read(const http::Request& request) const;
    // Signs the values now and adds the cookie to the response. Returns an error text
    // (then no cookie is added), empty on success.
    std::string save(const Session& session, http::Response& response) const;
    // Adds a cookie that makes the browser drop its session at once.
    std::string save_deleting(http::Response& response) const;

    // A text signed with the session key, for other values the site hands out and must
    // find unaltered when they come back (a form's time stamp); see session_codec::seal.
    std::string seal(std::string_view payload) const;
    std::optional<std::string> unseal(std::string_view sealed) const;

private:
    std::string key_;
    Clock clock_;
};

// The layers of the cookie value, exposed for tests: a payload of the values and the
// signing time, sealed as base64url(payload) "." base64url(HMAC-SHA256).
namespace session_codec {

std::string pack(const std::map<std::string, std::string>& values, std::int64_t signed_at);
struct Unpacked {
    std::map<std::string, std::string> values;
    std::int64_t signed_at = 0;
};
std::optional<Unpacked> unpack(std::string_view payload);

std::string seal(std::string_view payload, std::string_view key);
// The payload when the seal is well formed and its signature is the key's.
std::optional<std::string> unseal(std::string_view sealed, std::string_view key);

std::string base64url_encode(std::string_view bytes);
// Strict: only the URL-safe alphabet, no padding, no stray bits.
std::optional<std::string> base64url_decode(std::string_view text);

// "Thu, 01 Jan 1970 00:00:01 GMT"
std::string http_date(std::chrono::system_clock::time_point t);

}  // namespace session_codec

}  // namespace staff
