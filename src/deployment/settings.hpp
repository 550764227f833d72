// The deployment settings, read from the environment once at start.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "mail/smtp.hpp"
#include "sql/config.hpp"

namespace deployment {

// The shortest session key accepted (128 bits; a deployed key is 23 bytes), and the length
// the refusal and the README suggest for a new one (256 bits).
inline constexpr std::size_t kMinSessionKeyBytes = 16;
inline constexpr std::size_t kSuggestedSessionKeyBytes = 32;

// ENQUIRY_MAX_PER_HOUR unless set: far above what a dealer's site gets in an hour (a few
// dozen a day), far below a flood.
inline constexpr std::int64_t kDefaultEnquiriesPerHour = 60;
inline constexpr std::int64_t kMostEnquiriesPerHour = 100000;

// Where the staff's e-mail about new enquiries goes (SMTP_*); no host: no e-mail, the
// enquiries are only stored.
struct MailSettings {
    mail::SmtpSettings smtp;
    std::string from;             // SMTP_FROM
    std::vector<std::string> to;  // SMTP_TO, comma-separated
    bool enabled() const { return !smtp.host.empty(); }
};

struct Settings {
    sql::Config database;
    std::string session_key;   // signs the session cookie; never logged
    std::string listen_address = ":9901";
    // The site's own origins as browsers see it (SITE_ORIGIN); empty: each request's Host.
    std::vector<std::string> origins;
    // The most one request may upload (UPLOAD_MAX_MB, 64 by default), in bytes.
    std::uint64_t upload_limit = 64ULL * 1024 * 1024;
    // How long a stop (SIGTERM) waits for the requests in progress (STOP_TIMEOUT).
    std::chrono::seconds stop_timeout{30};
    // Addresses of the reverse proxies whose X-Forwarded-For names the client (TRUSTED_PROXIES).
    std::vector<std::string> trusted_proxies;
    // Opens /metrics to clients other than loopback that send it as a bearer token (METRICS_TOKEN).
    std::string metrics_token;
    // Where copies of the video reviews' thumbnails are fetched from (VIDEO_THUMBNAILS: an
    // http(s) address ending in "/", followed there by "ID/maxresdefault.jpg"; "off": none
    // are made and pages show the site's own picture).
    std::string video_thumbnails = "https://img.youtube.com/vi/";
    MailSettings mail;  // the password never logged
    // The most enquiries the site accepts in an hour, all instances together
    // (ENQUIRY_MAX_PER_HOUR); those beyond are kept as likely spam.
    std::int64_t enquiry_max_per_hour = kDefaultEnquiriesPerHour;
};

// Reads the settings through getenv (the process environment unless a test passes its
// own). Fails with a message naming the first required setting that is missing or empty,
// or the setting whose value cannot be used.
using Getenv = std::function<const char*(const char*)>;
std::variant<Settings, std::string> load_settings(const Getenv& getenv);
std::variant<Settings, std::string> load_settings();

// Settings that work but are likely a mistake, each as a line for the log at start-up:
// no SITE_ORIGIN on a server other machines can reach (links would name whatever Host a
// client sends), no TRUSTED_PROXIES on a server only this machine can reach (as behind a
// reverse proxy, whose visitors would then all count as its one address).
std::vector<std::string> settings_warnings(const Settings& settings, bool loopback_only);

// Only the e-mail settings (SMTP_*).
std::variant<MailSettings, std::string> load_mail_settings(const Getenv& getenv);

// Only the database settings (DB_*), for the tools that reach the same database.
std::variant<sql::Config, std::string> load_database_settings(const Getenv& getenv);
std::variant<sql::Config, std::string> load_database_settings();

}  // namespace deployment
