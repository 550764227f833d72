// SMTP replies (RFC 5321 4.2): a three-digit code and one or more lines of text, and the
// extensions a server lists in its reply to EHLO.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

struct Reply {
    int code = 0;
    std::vector<std::string> lines;  // the text of each line, without code and separator

    // "250 first line / second line", on one line and free of control characters, for
    // error messages.
    std::string summary() const;
};

// The text on one line, control characters as blanks, cut to a few hundred bytes: a
// server's words as an error message may quote them.
std::string one_line(std::string_view text);

// One line of a reply, its line end removed: "250-SIZE 1000" is code 250, text "SIZE 1000",
// more lines to come.
struct ReplyLine {
    int code = 0;
    bool last = true;
    std::string_view text;
};

// Nothing when the line does not start with a reply code followed by '-', ' ' or its end.
std::optional<ReplyLine> parse_reply_line(std::string_view line);

// The extensions of an EHLO reply by keyword in capitals ("AUTH" → "PLAIN LOGIN"); the
// first line is the server's greeting and no extension.
std::map<std::string, std::string> ehlo_extensions(const Reply& reply);

// The words of an extension's parameters in capitals ("plain LOGIN" → {"PLAIN", "LOGIN"}).
std::vector<std::string> parameter_words(std::string_view parameters);

}  // namespace mail
