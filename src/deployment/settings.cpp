/*
 * Turns environment variables into checked settings, stopping at the first value that cannot be
 * used and returning a message in place of the settings. The full load runs the database part
 * first, then its own variables, then the mail part, and passes on a message from either part
 * unchanged. Variables are looked up through a function given by the caller; the overloads without
 * one use the process environment. Settings that are valid but doubtful do not fail the load: they
 * are reported separately, once the caller knows whether the server listens on loopback only.
 */
#include "deployment/settings.hpp"

#include "web/origin.hpp"
#include "sql/limits.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

namespace deployment {
namespace {

// Changes only A to Z and does not depend on the locale, which is enough for the keywords it is
// compared with: "Require" becomes "require", and other bytes stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Checks in a fixed order, so with several mistakes only the first is reported. The returned
// variant holds either a complete configuration or the message, never a half-filled configuration.
std::variant<sql::Config, std::string> load_database_settings(const Getenv& getenv) {
    auto get = [&](const char* name, const char* fallback = "") -> std::string {
        const char* v = getenv(name);
        // A variable set to nothing counts as unset and gets the fallback, so DB_PORT= means 1433
        // rather than an error. The value is copied into a string, so later changes to the
        // environment do not reach it.
        return v && *v ? v : fallback;
    };
    auto missing = [](const char* name) { return std::string("missing required setting ") + name; };

    sql::Config db;
    db.driver = lower(get("DB_DRIVER", "sqlserver"));
    if (db.driver != "sqlserver" && db.driver != "sqlite")
        return std::string("DB_DRIVER must be sqlserver or sqlite, not ") + db.driver;

    db.server = get("DB_SERVER");
    if (db.server.empty()) return missing("DB_SERVER");
    // A login is demanded only for sqlserver; with sqlite, DB_USER and DB_PASSWORD are not read at
    // all. The checks below run for both drivers.
    if (db.driver == "sqlserver") {
        db.user = get("DB_USER");
        if (db.user.empty()) return missing("DB_USER");
        db.password = get("DB_PASSWORD");
        if (db.password.empty()) return missing("DB_PASSWORD");
    }

    std::string port = get("DB_PORT", "1433");
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "1433x" leaves end at the x and is
    // refused. A number too large for long comes back as the largest long, which the range check
    // refuses. The range must be checked before the cast to int.
    if (*end != '\0' || p < 1 || p > 65535) return "DB_PORT must be a port number, not " + port;
    db.port = static_cast<int>(p);
    db.database = get("DB_DATABASE", "CONFIG");
    // "on" and "off" with their synonyms stay accepted: "on" always meant a fully encrypted link.
    std::string encrypt = lower(get("DB_ENCRYPT", "request"));
    if (encrypt == "off" || encrypt == "false" || encrypt == "no" || encrypt == "0" || encrypt == "disable")
        db.encryption = sql::Encryption::Off;
    else if (encrypt == "request")
        db.encryption = sql::Encryption::Request;
    else if (encrypt == "on" || encrypt == "true" || encrypt == "yes" || encrypt == "1" || encrypt == "require")
        db.encryption = sql::Encryption::Require;
    else
        return "DB_ENCRYPT must be off, request or require, not " + encrypt;
    db.ca_file = get("DB_CA_FILE");
    // A CA file with a weaker encryption mode is an error rather than being ignored, so nobody
    // believes that a certificate is being checked when it is not.
    if (!db.ca_file.empty() && db.encryption != sql::Encryption::Require)
        return std::string("DB_CA_FILE is used only with DB_ENCRYPT=require");

    std::string timeout = get("DB_LOGIN_TIMEOUT", "15");
    // Reuses end from the port: strtol sets it anew on each call, so each check must directly
    // follow its own conversion.
    long seconds = std::strtol(timeout.c_str(), &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > 3600)
        return "DB_LOGIN_TIMEOUT must be a number of seconds from 1 to 3600, not " + timeout;
    db.login_timeout = std::chrono::seconds(seconds);
    std::string query_timeout = get("DB_QUERY_TIMEOUT", "10");
    seconds = std::strtol(query_timeout.c_str(), &end, 10);
    if (*end != '\0' || seconds < 1 || seconds > 3600)
        return "DB_QUERY_TIMEOUT must be a number of seconds from 1 to 3600, not " + query_timeout;
    db.query_timeout = std::chrono::seconds(seconds);
    // Left unset, the pool keeps the size that sql::Config starts with; no fallback is repeated
    // here.
    if (std::string most = get("DB_POOL_MAX"); !most.empty()) {
        const long n = std::strtol(most.c_str(), &end, 10);
        if (*end != '\0' || n < 1 || n > static_cast<long>(sql::limits::kMaxPoolSize))
            return fmt::format("DB_POOL_MAX must be a number of connections from 1 to {}, not {}",
                               sql::limits::kMaxPoolSize, most);
        db.pool_max = static_cast<std::size_t>(n);
    }
    db.odbc_driver = get("DB_ODBC_DRIVER", "FreeTDS");
    return db;
}

namespace {

// The parts of a comma-separated setting, trimmed, empty parts left out.
std::vector<std::string> comma_list(std::string_view rest) {
    std::vector<std::string> parts;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        // Without a further comma this was the last part, and the emptied rest ends the loop. npos
        // has to be tested first, because npos + 1 wraps to 0 and would start the same text again.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) parts.emplace_back(part);
    }
    return parts;
}

}  // namespace

// The result is either mail switched off, with no host, or a setup with a host, a sender and at
// least one recipient. Callers can rely on enabled() to tell the two apart.
std::variant<MailSettings, std::string> load_mail_settings(const Getenv& getenv) {
    auto get = [&](const char* name, const char* fallback = "") -> std::string {
        const char* v = getenv(name);
        return v && *v ? v : fallback;
    };
    MailSettings m;
    m.smtp.host = get("SMTP_HOST");
    // Without a host the other SMTP_* variables are not looked at, so a mistake in them does not
    // stop a server that sends no mail.
    if (m.smtp.host.empty()) return m;
    const std::string port = get("SMTP_PORT", "587");
    char* end = nullptr;
    const long p = std::strtol(port.c_str(), &end, 10);
    if (*end != '\0' || p < 1 || p > 65535) return "SMTP_PORT must be a port number, not " + port;
    m.smtp.port = static_cast<int>(p);
    m.smtp.user = get("SMTP_USER");
    m.smtp.password = get("SMTP_PASSWORD");
    const std::string tls = lower(get("SMTP_TLS", "starttls"));
    if (tls == "starttls") {
        m.smtp.tls = mail::SmtpSettings::Tls::StartTls;
    } else if (tls == "none") {
        m.smtp.tls = mail::SmtpSettings::Tls::None;
        // The user must already have been read at this point, since this check depends on it. A
        // relay that needs no login may still be used without TLS.
        if (!m.smtp.user.empty()) return std::string("SMTP_USER needs SMTP_TLS=starttls: a password is never sent in the clear");
    } else {
        return "SMTP_TLS must be starttls or none, not " + tls;
    }
    m.smtp.ca_file = get("SMTP_CA_FILE");
    m.from = get("SMTP_FROM");
    if (m.from.empty()) return std::string("SMTP_HOST is set: missing required setting SMTP_FROM");
    m.to = comma_list(get("SMTP_TO"));
    // Tests the parsed list rather than the raw text, so SMTP_TO="," is refused as well.
    if (m.to.empty()) return std::string("SMTP_HOST is set: missing required setting SMTP_TO");
    return m;
}

std::variant<Settings, std::string> load_settings(const Getenv& getenv) {
    auto database = load_database_settings(getenv);
    if (auto* problem = std::get_if<std::string>(&database)) return *problem;
    Settings s;
    // get cannot throw here, because the string alternative has already been returned above.
    s.database = std::get<sql::Config>(std::move(database));
    const char* key = getenv("SESSION_KEY");
    s.session_key = key ? key : "";
    if (s.session_key.empty()) return std::string("missing required setting SESSION_KEY");
    // A short key can be found by trying: every signed cookie would then be forgeable.
    if (s.session_key.size() < kMinSessionKeyBytes) {
        // The message gives the key's length but not the key, since it may end up in a log.
        return fmt::format("SESSION_KEY must be at least {} bytes long, not {}; {} or more random bytes are better "
                           "(for example: head -c {} /dev/urandom | base64)",
                           kMinSessionKeyBytes, s.session_key.size(), kSuggestedSessionKeyBytes,
                           kSuggestedSessionKeyBytes);
    }
    const char* listen = getenv("LISTEN_ADDR");
    s.listen_address = listen && *listen ? listen : ":9901";
    const char* origin = getenv("SITE_ORIGIN");
    auto origins = web::parse_site_origins(origin ? origin : "");
    if (!origins) {
        return std::string("SITE_ORIGIN must be origins such as https://shop.example, separated by commas, not ") +
               origin;
    }
    s.origins = std::move(*origins);
    const char* upload = getenv("UPLOAD_MAX_MB");
    if (upload && *upload) {
        char* end = nullptr;
        const long mib = std::strtol(upload, &end, 10);
        if (*end != '\0' || mib < 1 || mib > 4096) {
            return std::string("UPLOAD_MAX_MB must be a number of MiB from 1 to 4096, not ") + upload;
        }
        // A shift by 20 turns MiB into bytes: 64 becomes 67108864. The cast comes first so that
        // the shift is done in 64 bits; the highest value, 4096, gives 4294967296, which no longer
        // fits in 32.
        s.upload_limit = static_cast<std::uint64_t>(mib) << 20;
    }
    const char* stop = getenv("STOP_TIMEOUT");
    if (stop && *stop) {
        char* end = nullptr;
        const long seconds = std::strtol(stop, &end, 10);
        // Zero is allowed here, unlike in the database timeouts, and means that a stop does not
        // wait.
        if (*end != '\0' || seconds < 0 || seconds > 3600) {
            return std::string("STOP_TIMEOUT must be a number of seconds from 0 to 3600, not ") + stop;
        }
        s.stop_timeout = std::chrono::seconds(seconds);
    }
    if (const char* proxies = getenv("TRUSTED_PROXIES"); proxies && *proxies) s.trusted_proxies = comma_list(proxies);
    if (const char* token = getenv("METRICS_TOKEN"); token && *token) {
        s.metrics_token = token;
        if (s.metrics_token.size() < 16) return std::string("METRICS_TOKEN must be at least 16 characters long");
    }
    if (const char* thumbnails = getenv("VIDEO_THUMBNAILS"); thumbnails && *thumbnails) {
        const std::string_view value = thumbnails;
        // Compared without lower(), so "OFF" is refused. An empty variable keeps the default
        // address; only "off" clears it.
        if (value == "off") {
            s.video_thumbnails.clear();
        } else if ((value.starts_with("https://") || value.starts_with("http://")) && value.ends_with('/')) {
            // The closing slash is required because the video's ID is put directly behind this
            // address.
            s.video_thumbnails = value;
        } else {
            return std::string("VIDEO_THUMBNAILS must be off or an address such as https://img.youtube.com/vi/, not ") +
                   thumbnails;
        }
    }
    if (const char* ceiling = getenv("ENQUIRY_MAX_PER_HOUR"); ceiling && *ceiling) {
        char* end = nullptr;
        const long long most = std::strtoll(ceiling, &end, 10);
        if (*end != '\0' || most < 1 || most > kMostEnquiriesPerHour) {
            return fmt::format("ENQUIRY_MAX_PER_HOUR must be a number of enquiries from 1 to {}, not {}",
                               kMostEnquiriesPerHour, ceiling);
        }
        s.enquiry_max_per_hour = most;
    }
    auto mail = load_mail_settings(getenv);
    if (auto* problem = std::get_if<std::string>(&mail)) return *problem;
    s.mail = std::get<MailSettings>(std::move(mail));
    return s;
}

// The two conditions need opposite values of loopback_only, so one call returns at most one
// warning. Nothing here changes the settings.
std::vector<std::string> settings_warnings(const Settings& settings, bool loopback_only) {
    std::vector<std::string> warnings;
    if (settings.origins.empty() && !loopback_only) {
        warnings.emplace_back(
            "SITE_ORIGIN is not set while other machines can reach the server: canonical links, Open Graph tags, the "
            "sitemap and robots.txt name whatever host a request's Host header gives, which any client can forge. Set "
            "SITE_ORIGIN to the site's address as visitors type it, e.g. https://shop.example");
    }
    if (settings.trusted_proxies.empty() && loopback_only) {
        warnings.emplace_back(
            "TRUSTED_PROXIES is not set while only this machine can reach the server, as behind a reverse proxy: then "
            "every visitor counts as the proxy's one address (the login throttle, the enquiry and upload limits, the "
            "log). Set TRUSTED_PROXIES to the proxy's address, e.g. 127.0.0.1,::1");
    }
    return warnings;
}

namespace {
// Fits std::getenv to the Getenv type, so that both overloads below share the checks of the
// versions that take a lookup.
const char* process_getenv(const char* name) { return std::getenv(name); }
}  // namespace

std::variant<Settings, std::string> load_settings() { return load_settings(process_getenv); }

std::variant<sql::Config, std::string> load_database_settings() { return load_database_settings(process_getenv); }

}  // namespace deployment
