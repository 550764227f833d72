// Signing, encoding and checking of the session cookie.
#include "staff/session.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <ctime>

#include <fmt/format.h>

namespace staff {

namespace session_codec {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kMacBytes = 32;

// Most significant byte first, the order get_be reads back.
void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void put_u64(std::string& out, std::uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Takes at most 8 bytes; more would shift the first ones out. The cast to unsigned char matters
// where char is signed: a byte such as 0xE9 would otherwise extend to a negative number and set
// every higher bit of v.
std::uint64_t get_be(std::string_view bytes) {
    std::uint64_t v = 0;
    for (char c : bytes) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

// The inverse of kAlphabet, so the two must change together. Padding and the '+' and '/' of
// ordinary base64 give -1.
int alphabet_index(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// The signature binds the cookie's name too, so a value cannot be moved to another
// cookie signed with the same key.
std::array<unsigned char, kMacBytes> mac_of(std::string_view encoded_payload, std::string_view key) {
    // The MAC covers the encoded text, not the bytes behind it, so unseal can check a value before
    // decoding it.
    std::string input(kSessionCookie);
    input.push_back('|');
    input.append(encoded_payload);
    std::array<unsigned char, kMacBytes> mac{};
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()),
         input.size(), mac.data(), &len);
    return mac;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    std::string out;
    // The exact length without padding: 1 byte gives 2 characters, 2 give 3, 3 give 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(get_be(bytes.substr(i, 3)));
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two leftover bytes move to the top of a 24-bit group, the missing ones counting
        // as zero. "M" (0x4D) becomes 0x4D0000, whose first two sextets are 19 and 16: "TQ".
        std::uint32_t v = static_cast<std::uint32_t>(get_be(bytes.substr(i))) << (rest == 1 ? 16 : 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63]);
    }
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // One character beyond whole groups of four carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = alphabet_index(c);
        if (v < 0) return std::nullopt;
        // Bytes already written stay in acc and drift out at the top; only the lowest `bits` bits
        // are still pending, at most 12 at this point.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero, so each byte string has exactly one encoding.
    if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

// Layout: 8 bytes of signing time, then each key and value behind its own 4-byte length, so both
// may hold any byte. {"user_id": "E001"} takes 8 + 4 + 7 + 4 + 4 = 27 bytes. unpack must follow
// any change here.
std::string pack(const std::map<std::string, std::string>& values, std::int64_t signed_at) {
    std::string out;
    put_u64(out, static_cast<std::uint64_t>(signed_at));
    for (const auto& [k, v] : values) {
        put_u32(out, static_cast<std::uint32_t>(k.size()));
        out += k;
        put_u32(out, static_cast<std::uint32_t>(v.size()));
        out += v;
    }
    return out;
}

std::optional<Unpacked> unpack(std::string_view payload) {
    if (payload.size() < 8) return std::nullopt;
    Unpacked out;
    out.signed_at = static_cast<std::int64_t>(get_be(payload.substr(0, 8)));
    payload.remove_prefix(8);
    auto take = [&](std::string& into) {
        if (payload.size() < 4) return false;
        std::uint64_t n = get_be(payload.substr(0, 4));
        payload.remove_prefix(4);
        // Needed because substr clamps to what is left: a length running past the end would
        // otherwise pass as a shorter text.
        if (n > payload.size()) return false;
        into.assign(payload.substr(0, n));
        payload.remove_prefix(n);
        return true;
    };
    while (!payload.empty()) {
        std::string k, v;
        if (!take(k) || !take(v)) return std::nullopt;
        // pack writes from a map, so a repeated key cannot be its work; the whole payload is
        // refused rather than one value chosen.
        if (!out.values.emplace(std::move(k), std::move(v)).second) return std::nullopt;
    }
    return out;
}

std::string seal(std::string_view payload, std::string_view key) {
    std::string encoded = base64url_encode(payload);
    auto mac = mac_of(encoded, key);
    // The 32 bytes of the MAC encode to 43 characters, so sealing adds 44 with the dot.
    return encoded + "." + base64url_encode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}

std::optional<std::string> unseal(std::string_view sealed, std::string_view key) {
    // The dot is outside the alphabet, so the first one is the separator, and a second one makes
    // the decoding of the MAC fail.
    std::size_t dot = sealed.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string_view encoded = sealed.substr(0, dot);
    auto mac = base64url_decode(sealed.substr(dot + 1));
    // The length must be settled before the comparison, which reads kMacBytes from both sides.
    if (!mac || mac->size() != kMacBytes) return std::nullopt;
    auto expected = mac_of(encoded, key);
    // Takes the same time wherever the first difference lies, unlike memcmp, so timing does not
    // tell how much of a guessed signature was right.
    if (CRYPTO_memcmp(expected.data(), mac->data(), kMacBytes) != 0) return std::nullopt;
    return base64url_decode(encoded);
}

std::string http_date(std::chrono::system_clock::time_point t) {
    // Spelt out here because the header needs English names whatever the locale; the order matches
    // tm_wday (0 is Sunday) and tm_mon (0 is January).
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon],
                       tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace session_codec

namespace {

std::int64_t unix_seconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Attributes shared by every cookie the store writes. SameSite=Lax keeps the cookie off
// cross-site posts, so other sites cannot make a logged-in browser change the catalogue.
std::string cookie_line(std::string_view value, std::string_view expires, std::int64_t max_age) {
    return fmt::format("{}={}; Path=/; Expires={}; Max-Age={}; HttpOnly; SameSite=Lax", kSessionCookie, value, expires,
                       max_age);
}

}  // namespace

std::string Session::get(std::string_view key) const {
    auto it = values.find(std::string(key));
    return it == values.end() ? std::string() : it->second;
}

SessionStore::SessionStore(std::string key, Clock clock) : key_(std::move(key)), clock_(std::move(clock)) {}

Session SessionStore::read(const http::Request& request) const {
    if (key_.empty()) return {};
    std::optional<std::string> cookie = request.cookie(kSessionCookie);
    // Checked before any decoding or hashing, so an oversized cookie costs no work.
    if (!cookie || cookie->size() > kSessionCookieBytes) return {};
    std::optional<std::string> payload = session_codec::unseal(*cookie, key_);
    if (!payload) return {};
    std::optional<session_codec::Unpacked> unpacked = session_codec::unpack(*payload);
    if (!unpacked) return {};
    const std::int64_t now = unix_seconds(clock_());
    // Both ends are included: with now at 100000, signing times from 71200 to 100060 are accepted.
    if (unpacked->signed_at < now - kSessionLifetime.count() || unpacked->signed_at > now + kSessionClockSkew.count())
        return {};
    return Session{std::move(unpacked->values)};
}

std::string SessionStore::save(const Session& session, http::Response& response) const {
    if (key_.empty()) return "no session key to sign the session with";
    // Read once, so the signing time and Expires come from the same moment.
    auto now = clock_();
    std::string value = session_codec::seal(session_codec::pack(session.values, unix_seconds(now)), key_);
    // Measured after encoding and signing: a packed session of 3039 bytes gives 4052 + 44 = 4096
    // characters and just fits.
    if (value.size() > kSessionCookieBytes) return "the session is too large for its cookie";
    response.headers.add("Set-Cookie", cookie_line(value, session_codec::http_date(now + kSessionLifetime),
                                                   kSessionLifetime.count()));
    return {};
}

std::string SessionStore::seal(std::string_view payload) const { return session_codec::seal(payload, key_); }

std::optional<std::string> SessionStore::unseal(std::string_view sealed) const {
    return session_codec::unseal(sealed, key_);
}

std::string SessionStore::save_deleting(http::Response& response) const {
    // A browser replaces a cookie of the same name and path, which is why this goes through
    // cookie_line as save does. It needs no key.
    response.headers.add("Set-Cookie", cookie_line("", "Thu, 01 Jan 1970 00:00:01 GMT", 0));
    return {};
}

}  // namespace staff
