// The device cookie: "device:" SIGNED_AT ":" ID ":" EMP_ID, sealed with the session key.
#include "staff/login_device.hpp"

#include <openssl/rand.h>

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "staff/session.hpp"

namespace staff {
namespace {

// Both read and write use this prefix: a value sealed with the same key for another purpose fails
// the prefix test and is not taken for a device.
constexpr std::string_view kPrefix = "device:";
constexpr std::size_t kIdBytes = 16;

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Empty when the random generator fails; save_login_device then sets no cookie. The base64url
// alphabet has no ':', so the first colon after the time ends the ID.
std::string new_device_id() {
    std::array<unsigned char, kIdBytes> raw{};
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return {};
    return session_codec::base64url_encode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
}

}  // namespace

std::optional<LoginDevice> read_login_device(const SessionStore& sessions, const http::Request& request,
                                             std::chrono::system_clock::time_point now) {
    const std::optional<std::string> cookie = request.cookie(kDeviceCookie);
    // An oversized cookie is dropped before any unsealing work is spent on it.
    if (!cookie || cookie->size() > kSessionCookieBytes) return std::nullopt;
    const std::optional<std::string> payload = sessions.unseal(*cookie);
    if (!payload || !payload->starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = std::string_view(*payload).substr(kPrefix.size());
    std::int64_t signed_at = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), signed_at);
    // The end test must come before *end is read. For "1700000000:abc:E7" the number stops at the
    // first colon, leaving "abc:E7" once that colon is skipped below.
    if (error != std::errc() || end == rest.data() + rest.size() || *end != ':') return std::nullopt;
    const std::int64_t age = unix_seconds(now) - signed_at;
    // A negative age means signed in the future, accepted only within the clock skew. The upper
    // bound is 180 days, 15552000 seconds, checked here whatever expiry the browser keeps.
    if (age < -kSessionClockSkew.count() || age > kDeviceLifetime.count()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
    const std::size_t colon = rest.find(':');
    // Refuses a missing colon, an empty ID and an empty employee. Further colons would belong to
    // the employee.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == rest.size()) return std::nullopt;
    return LoginDevice{std::string(rest.substr(colon + 1)), std::string(rest.substr(0, colon))};
}

void save_login_device(const SessionStore& sessions, const http::Request& request, http::Response& response,
                       std::string_view employee, std::chrono::system_clock::time_point now) {
    // A held ID is kept even if another employee logged in with it before; the new signing time
    // starts the lifetime afresh.
    const std::optional<LoginDevice> held = read_login_device(sessions, request, now);
    const std::string id = held ? held->id : new_device_id();
    if (id.empty()) return;
    const std::string value = sessions.seal(fmt::format("{}{}:{}:{}", kPrefix, unix_seconds(now), id, employee));
    // Strict: the login form is the site's own page, and no other site's link or form
    // needs to carry it.
    response.headers.add("Set-Cookie", fmt::format("{}={}; Path=/login; Expires={}; Max-Age={}; HttpOnly; SameSite=Strict",
                                                   kDeviceCookie, value,
                                                   session_codec::http_date(now + kDeviceLifetime),
                                                   kDeviceLifetime.count()));
}

}  // namespace staff
