// A plain-text mail message and the text that goes on the wire after DATA: RFC 5322
// headers, the subject as RFC 2047 encoded words, the body as base64 UTF-8.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

struct Message {
    std::string from;             // "a@b.c", for the From header and MAIL FROM
    std::vector<std::string> to;  // the same form, for the To header and one RCPT TO each
    std::string subject;          // UTF-8
    std::string text;             // UTF-8 plain text; line ends of any kind
};

struct FormattedMessage {
    std::string text;   // headers, a blank line, the body; CRLF line ends, not dot-stuffed
    std::string error;  // empty unless a field cannot go into a header or the envelope
    bool ok() const { return error.empty(); }
};

// The message as sent, dated `date` (shown in UTC) with a fresh random Message-ID on
// `message_id_domain`. A line break in the sender, a recipient or the subject (which
// would let it add headers or commands of its own), an address with blanks or angle
// brackets, or no sender or recipient at all gives an error and no text.
FormattedMessage format_message(const Message& message, std::time_t date, std::string_view message_id_domain);

// The date as a Date header writes it: "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322_date(std::time_t date);

}  // namespace mail
