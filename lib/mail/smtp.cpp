#include "mail/smtp.hpp"

#include "mail/connection.hpp"
#include "mail/encoding.hpp"
#include "mail/reply.hpp"
#include "text/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <map>

namespace mail {
namespace {

// A server that keeps sending continuation lines is not waited for without end.
constexpr std::size_t kMaxReplyLines = 200;

// Lines starting with a dot get a second one, so none ends the data early (RFC 5321
// 4.5.2); then the closing dot.
std::string data_section(std::string_view message) {
    std::string out;
    out.reserve(message.size() + 16);
    // Starts true so that a dot at the very start of the message is doubled too.
    bool line_start = true;
    for (char c : message) {
        if (line_start && c == '.') out.push_back('.');
        out.push_back(c);
        line_start = c == '\n';
    }
    // The closing dot needs a line of its own: "hi" becomes "hi\r\n.\r\n", while a message that
    // already ends its last line gets no extra one.
    if (!line_start) out += "\r\n";
    out += ".\r\n";
    return out;
}

// The Message-ID names the sender's domain, or our own name when the sender has none.
std::string message_id_domain(const SmtpSettings& settings, const Message& message) {
    // The last '@' counts. Both "a" and "a@" fall back to helo_name; format_message still checks
    // whichever name is returned.
    std::size_t at = message.from.rfind('@');
    if (at == std::string::npos || at + 1 == message.from.size()) return settings.helo_name;
    return message.from.substr(at + 1);
}

// The word must be non-empty printable ASCII without blanks. Bytes from 0x80 up fail whether char
// is signed (negative, so not above 0x20) or unsigned (not below 0x7F).
bool fit_for_a_command(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// One conversation with the server, step by step; each step's error names it.
class Session {
public:
    // Keeps a reference to the settings, which must outlive the session. Nothing connects until
    // deliver().
    explicit Session(const SmtpSettings& settings) : settings_(settings), connection_(settings.timeout) {}

    SendResult deliver(const Message& message, std::string_view formatted) {
        std::string error = exchange(message, formatted);
        // A polite end; the message is delivered (or not) whatever the answer to QUIT.
        Reply ignored;
        command("QUIT", "QUIT", {221}, ignored);
        if (error.empty()) return {};
        return {content_refused_ ? Outcome::Refused : Outcome::Deferred, std::move(error)};
    }

private:
    std::string exchange(const Message& message, std::string_view formatted) {
        Reply reply;
        if (auto e = connection_.connect(settings_.host, settings_.port); !e.empty()) return "connect: " + e;
        if (auto e = expect("connect", {220}, reply); !e.empty()) return e;
        if (auto e = hello(); !e.empty()) return e;
        if (settings_.tls == SmtpSettings::Tls::StartTls) {
            if (!extensions_.contains("STARTTLS")) return "STARTTLS: the server does not offer STARTTLS";
            if (auto e = command("STARTTLS", "STARTTLS", {220}, reply); !e.empty()) return e;
            if (auto e = connection_.start_tls(settings_.host, settings_.ca_file); !e.empty()) return "STARTTLS: " + e;
            // What the server said before TLS may have been forged: ask again (RFC 3207 4.2).
            if (auto e = hello(); !e.empty()) return e;
        }
        if (!settings_.user.empty())
            if (auto e = authenticate(); !e.empty()) return e;
        if (auto e = command("MAIL FROM", "MAIL FROM:<" + message.from + ">", {250}, reply); !e.empty()) return e;
        for (const std::string& to : message.to)
            if (auto e = command("RCPT TO <" + to + ">", "RCPT TO:<" + to + ">", {250, 251}, reply); !e.empty())
                return e;
        if (auto e = command("DATA", "DATA", {354}, reply); !e.empty()) return e;
        if (auto e = connection_.write(data_section(formatted)); !e.empty()) return "DATA: " + e;
        std::string e = expect("DATA", {250}, reply);
        // The answer to the message itself: a permanent refusal is about what it holds
        // (RFC 5321 4.2.1), where one of the session, the sender or the recipients would
        // meet every message alike.
        content_refused_ = !e.empty() && reply.code >= 500 && reply.code <= 599;
        return e;
    }

    std::string hello() {
        Reply reply;
        if (auto e = command("EHLO", "EHLO " + settings_.helo_name, {250}, reply); !e.empty()) return e;
        // Replaces the whole map, so nothing listed before TLS remains after the second EHLO.
        extensions_ = ehlo_extensions(reply);
        return {};
    }

    std::string authenticate() {
        auto offered = extensions_.find("AUTH");
        if (offered == extensions_.end()) return "AUTH: the server offers no authentication";
        auto mechanisms = parameter_words(offered->second);
        auto offers = [&](std::string_view name) {
            return std::find(mechanisms.begin(), mechanisms.end(), name) != mechanisms.end();
        };
        Reply reply;
        if (offers("PLAIN")) {
            // The PLAIN form is NUL, user, NUL, password, with nothing before the first NUL: user
            // "u" and password "p" give 4 bytes. The NUL is added as a character because the
            // literal "\0" would append as an empty string.
            std::string credentials = std::string(1, '\0') + settings_.user + '\0' + settings_.password;
            return command("AUTH", "AUTH PLAIN " + base64(credentials), {235}, reply);
        }
        if (offers("LOGIN")) {
            // LOGIN is a dialogue: each 334 asks for the next item, first the user name, then the
            // password. The prompt texts are not looked at.
            if (auto e = command("AUTH", "AUTH LOGIN", {334}, reply); !e.empty()) return e;
            if (auto e = command("AUTH", base64(settings_.user), {334}, reply); !e.empty()) return e;
            return command("AUTH", base64(settings_.password), {235}, reply);
        }
        return "AUTH: the server offers neither PLAIN nor LOGIN but " + one_line(offered->second);
    }

    // Sends one line and reads the reply to it.
    std::string command(std::string_view step, std::string_view line, std::initializer_list<int> accepted,
                        Reply& reply) {
        // Errors carry the step's name and not the line, because the line may hold credentials.
        if (auto e = connection_.write(std::string(line) + "\r\n"); !e.empty()) return fmt::format("{}: {}", step, e);
        return expect(step, accepted, reply);
    }

    std::string expect(std::string_view step, std::initializer_list<int> accepted, Reply& reply) {
        if (auto e = read_reply(reply); !e.empty()) return fmt::format("{}: {}", step, e);
        if (std::find(accepted.begin(), accepted.end(), reply.code) == accepted.end())
            return fmt::format("{}: the server replied {}", step, reply.summary());
        return {};
    }

    std::string read_reply(Reply& reply) {
        // Callers reuse one Reply for several steps, and lines are appended below, so the previous
        // reply has to go first.
        reply = {};
        std::string line;
        for (std::size_t n = 0; n < kMaxReplyLines; ++n) {
            if (auto e = connection_.read_line(line); !e.empty()) return e;
            auto parsed = parse_reply_line(line);
            // All lines of a reply must carry the same code: "250-a" followed by "550 b" is an
            // error. The first line has nothing to compare with.
            if (!parsed || (n > 0 && parsed->code != reply.code)) return "not an SMTP reply: " + one_line(line);
            reply.code = parsed->code;
            // Copies the text, since parsed->text points into `line`, which the next read
            // overwrites.
            reply.lines.emplace_back(parsed->text);
            if (parsed->last) return {};
        }
        return fmt::format("a reply of more than {} lines", kMaxReplyLines);
    }

    const SmtpSettings& settings_;
    Connection connection_;
    std::map<std::string, std::string> extensions_;
    bool content_refused_ = false;
};

// The password, alone or inside the credentials as sent, wherever a server quoted it.
std::string redacted(std::string error, const SmtpSettings& settings) {
    if (settings.password.empty()) return error;
    // The second form is what LOGIN sends and the third what PLAIN sends; a change to the
    // credentials in authenticate() has to be repeated here.
    for (const std::string& secret :
         {settings.password, base64(settings.password),
          base64(std::string(1, '\0') + settings.user + '\0' + settings.password)})
        error = text::replace_all(error, secret, "***");
    return error;
}

}  // namespace

SendResult send(const SmtpSettings& settings, const Message& message) {
    // Settings that no message could be sent with: fixed by whoever set them, not by waiting.
    if (!settings.user.empty() && settings.tls == SmtpSettings::Tls::None)
        return {Outcome::Deferred, "AUTH: refused: a password is never sent without TLS (tls is None)"};
    if (!fit_for_a_command(settings.helo_name))
        return {Outcome::Deferred, "EHLO: the HELO name is empty or contains blanks or control characters"};
    auto formatted = format_message(message, std::time(nullptr), message_id_domain(settings, message));
    if (!formatted.ok()) return {Outcome::Refused, "message: " + formatted.error};
    Session session(settings);
    SendResult result = session.deliver(message, formatted.text);
    result.error = redacted(std::move(result.error), settings);
    return result;
}

}  // namespace mail
