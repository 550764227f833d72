/*
 * Builds the complete text of a message, headers first, then the encoded body. format_message runs
 * check before anything else, because the header builders copy addresses and the Message-ID domain
 * in as they are and rely on it to have refused line breaks. The subject is the one header that
 * may hold other characters, and subject_header encodes it when needed. A failure comes back as an
 * error with an empty text, never as a partial message.
 */
#include "mail/message.hpp"

#include "mail/encoding.hpp"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>

namespace mail {
namespace {

// Lines that hold encoded words may be 76 characters long (RFC 2047): after "Subject: "
// a word of 39 bytes (52 base64 characters, 64 with its frame) fits, folded lines too.
constexpr std::size_t kSubjectWordBytes = 39;
// Lines are kept within 78 characters where the header allows folding (RFC 5322).
constexpr std::size_t kLineLength = 78;
constexpr std::string_view kSubjectName = "Subject: ";
constexpr std::size_t kMessageIdRandomBytes = 16;

// Why the text cannot go into an address (a header and an SMTP command), empty if it can.
std::string address_problem(std::string_view address) {
    if (address.empty()) return "empty";
    // Line breaks are control characters too; testing them first gives them the more precise
    // message.
    if (address.find_first_of("\r\n") != std::string_view::npos) return "contains a line break";
    for (char c : address) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return "contains a control character";
        // These characters delimit addresses: '<' and '>' frame them in SMTP commands, and a comma
        // separates them in the To header. Bytes from 0x80 up pass.
        if (c == ' ' || c == '<' || c == '>' || c == ',') return fmt::format("contains '{}'", c);
    }
    return {};
}

// Returns the first problem found, empty when there is none. Other control characters in the
// subject, such as a tab, are accepted here, since plain_ascii_subject sends them to the encoded
// form.
std::string check(const Message& m, std::string_view message_id_domain) {
    if (auto p = address_problem(m.from); !p.empty()) return "From address " + p;
    if (m.to.empty()) return "no recipient";
    for (std::size_t i = 0; i < m.to.size(); ++i)
        if (auto p = address_problem(m.to[i]); !p.empty()) return fmt::format("To address {} {}", i + 1, p);
    if (m.subject.find_first_of("\r\n") != std::string::npos) return "Subject contains a line break";
    if (auto p = address_problem(message_id_domain); !p.empty()) return "Message-ID domain " + p;
    return {};
}

bool plain_ascii_subject(std::string_view s) {
    // The header name takes 9 of the 78 characters, so a subject of 69 characters may stay plain
    // and one of 70 is encoded.
    if (kSubjectName.size() + s.size() > kLineLength) return false;
    if (s.find("=?") != std::string_view::npos) return false;  // would read as an encoded word
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string subject_header(std::string_view subject) {
    std::string out(kSubjectName);
    if (plain_ascii_subject(subject)) {
        out += subject;
    } else {
        auto words = encoded_words(subject, kSubjectWordBytes);
        for (std::size_t i = 0; i < words.size(); ++i) {
            // A line that starts with a blank continues the header. Decoders drop the blanks
            // between neighbouring encoded words, so the pieces join without a gap.
            if (i > 0) out += "\r\n ";
            out += words[i];
        }
    }
    return out + "\r\n";
}

// "To: a@b.c, d@e.f", folded before an address that would make the line too long.
std::string to_header(const std::vector<std::string>& to) {
    std::string out = "To: ";
    std::size_t line = out.size();
    for (std::size_t i = 0; i < to.size(); ++i) {
        if (i > 0) {
            out += ',';
            ++line;
            // The 1 is the blank before the address. After "To: ", 30 characters and a comma the
            // line is at 35: an address of 42 still fits (78), one of 43 moves to the next line.
            if (line + 1 + to[i].size() > kLineLength) {
                out += "\r\n";
                line = 0;
            }
            // Written after a fold as well, where it is the leading blank that marks a
            // continuation line.
            out += ' ';
            ++line;
        }
        out += to[i];
        line += to[i].size();
    }
    return out + "\r\n";
}

// Gives two hex digits per byte, 32 for a Message-ID. An empty result means the random generator
// failed, which format_message reports as an error instead of sending a predictable ID.
std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) return {};
    std::string out;
    for (char c : raw) out += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return out;
}

}  // namespace

std::string rfc5322_date(std::time_t date) {
    // Fixed English names, indexed by tm_wday (Sunday is 0) and tm_mon (January is 0); strftime
    // would follow the process locale.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&date, &utc);
    return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} +0000", kDays[utc.tm_wday], utc.tm_mday,
                       kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

FormattedMessage format_message(const Message& message, std::time_t date, std::string_view message_id_domain) {
    if (auto problem = check(message, message_id_domain); !problem.empty()) return {{}, problem};
    std::string id = random_hex(kMessageIdRandomBytes);
    if (id.empty()) return {{}, "no random bytes for the Message-ID"};

    std::string out;
    out += "Date: " + rfc5322_date(date) + "\r\n";
    out += "From: " + message.from + "\r\n";
    out += to_header(message.to);
    out += subject_header(message.subject);
    out += fmt::format("Message-ID: <{}@{}>\r\n", id, message_id_domain);
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    // The blank line ends the headers; whatever follows is body.
    out += "\r\n";
    // Line ends are made CRLF first: inside base64 a lone LF would travel unchanged to the
    // recipient.
    out += base64_lines(crlf_lines(message.text));
    return {std::move(out), {}};
}

}  // namespace mail
