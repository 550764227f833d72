/*
 * Parses what an SMTP server says and prepares its words for error messages. parse_reply_line
 * takes one line apart, and a caller collects such lines into a Reply. From there ehlo_extensions
 * makes a map of keywords, and parameter_words splits one of its values into words. Keywords and
 * words are put in capitals, so callers compare them with capital names.
 */
#include "mail/reply.hpp"

#include "text/text.hpp"

namespace mail {
namespace {

// Server texts in error messages are cut to this many bytes.
constexpr std::size_t kSummaryBytes = 300;

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string one_line(std::string_view text) {
    std::string out(text::utf8_prefix(text, kSummaryBytes));
    // The cast keeps bytes from 0x80 up, and so UTF-8 text, where char is signed: as negative
    // values they would count as below 0x20.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string Reply::summary() const {
    std::string out = std::to_string(code);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += i == 0 ? " " : " / ";
        out += lines[i];
    }
    return one_line(out);
}

std::optional<ReplyLine> parse_reply_line(std::string_view line) {
    if (line.size() < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2])) return std::nullopt;
    // Codes run from 200 to 599; "199" and "600" are not replies.
    if (line[0] < '2' || line[0] > '5') return std::nullopt;
    ReplyLine out;
    out.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    // A bare code such as "250" ends the reply, as `last` is true by default.
    if (line.size() == 3) return out;
    if (line[3] != '-' && line[3] != ' ') return std::nullopt;
    out.last = line[3] == ' ';
    // A view into `line`: it is valid only as long as the caller's buffer stays unchanged.
    out.text = line.substr(4);
    return out;
}

std::map<std::string, std::string> ehlo_extensions(const Reply& reply) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 1; i < reply.lines.size(); ++i) {
        std::string_view line = text::trim_space(reply.lines[i]);
        std::size_t end = line.find_first_of(" =");  // "AUTH=PLAIN" is an old form of "AUTH PLAIN"
        std::string keyword = text::to_upper_ascii(line.substr(0, end));
        if (keyword.empty()) continue;
        std::string_view parameters = end == std::string_view::npos ? "" : text::trim_space(line.substr(end + 1));
        // A repeated keyword adds to the parameters already found: "AUTH=LOGIN" and then "AUTH
        // PLAIN" give "LOGIN PLAIN".
        std::string& known = out[keyword];
        if (!known.empty() && !parameters.empty()) known += ' ';
        known += parameters;
    }
    return out;
}

std::vector<std::string> parameter_words(std::string_view parameters) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < parameters.size()) {
        std::size_t end = parameters.find(' ', at);
        if (end == std::string_view::npos) end = parameters.size();
        // Blanks in a row leave end == at and so add no empty word.
        if (end > at) out.push_back(text::to_upper_ascii(parameters.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

}  // namespace mail
