// The transfer encodings a mail message needs: base64 for bodies and credentials, RFC 2047
// encoded words for header texts that are not plain ASCII, CRLF line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// Base64 (RFC 4648, with padding) on one line.
std::string base64(std::string_view bytes);

// Base64 in lines of at most 76 characters, each ended by CRLF, as a MIME body is sent.
std::string base64_lines(std::string_view bytes);

// The UTF-8 text as "=?UTF-8?B?...?=" words, each holding at most max_bytes bytes of the
// text and never a part of a character, so every word decodes to valid UTF-8 on its own.
std::vector<std::string> encoded_words(std::string_view utf8, std::size_t max_bytes);

// Every line end (CRLF, a lone LF or a lone CR) as CRLF, the canonical form of text that
// mail carries.
std::string crlf_lines(std::string_view text);

}  // namespace mail
