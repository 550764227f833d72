// Decoding what the mail library encodes, written apart from it: base64 by OpenSSL's
// decoder, RFC 2047 words and folded header lines by hand.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mail_testing {

// Nothing when the text is not base64 (line breaks are skipped).
std::optional<std::string> decode_base64(std::string_view text);

// True when the bytes are whole UTF-8 characters.
bool whole_utf8(std::string_view bytes);

struct ParsedMessage {
    std::vector<std::string> header_lines;      // as written, folded lines apart
    std::map<std::string, std::string> fields;  // name → value, folding removed
    std::string body;
};

// Splits at the first empty line; lines must end in CRLF.
ParsedMessage parse_message(std::string_view text);

// The words of an unfolded header value that are "=?UTF-8?B?...?=".
std::vector<std::string> encoded_words_of(std::string_view value);

}  // namespace mail_testing
