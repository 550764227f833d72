/*
 * Takes raw mail text apart so that its pieces can be compared: a message into header fields and
 * body, a header value into its encoded words, base64 into bytes. The functions share no state and
 * do not call each other. What parse_message returns is still encoded, so decoding is a separate
 * step for the caller.
 */
#include "decode.hpp"

#include <openssl/evp.h>

#include <sstream>

namespace mail_testing {

std::optional<std::string> decode_base64(std::string_view text) {
    std::string compact;
    for (char c : text)
        if (c != '\r' && c != '\n') compact.push_back(c);
    if (compact.size() % 4 != 0) return std::nullopt;
    std::string out(compact.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(compact.data()), static_cast<int>(compact.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = compact.ends_with("==") ? 2 : compact.ends_with("=") ? 1 : 0;
    // For QQ== the call reports 3 bytes, the two padding signs are taken off, and the single byte
    // A is left.
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

bool whole_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        // A length of 0 marks a byte that cannot start a character, such as the continuation byte
        // 0x81; 0xE0 announces three bytes.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > bytes.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

ParsedMessage parse_message(std::string_view text) {
    ParsedMessage out;
    std::size_t end = text.find("\r\n\r\n");
    // The head keeps the CRLF of its last line but not the empty line after it, so the loop below
    // sees header lines only.
    std::string_view head = text.substr(0, end == std::string_view::npos ? text.size() : end + 2);
    if (end != std::string_view::npos) out.body = std::string(text.substr(end + 4));
    std::string last_name;
    while (!head.empty()) {
        std::size_t eol = head.find("\r\n");
        std::string line(head.substr(0, eol));
        head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 2);
        out.header_lines.push_back(line);
        if (!line.empty() && line[0] == ' ') {
            out.fields[last_name] += line;  // folding: the CRLF goes, the blank stays
            continue;
        }
        std::size_t colon = line.find(": ");
        last_name = line.substr(0, colon);
        // A line without a colon and blank becomes a name with an empty value. A repeated name
        // overwrites the earlier value, while header_lines still holds both lines.
        out.fields[last_name] = colon == std::string::npos ? "" : line.substr(colon + 2);
    }
    return out;
}

std::vector<std::string> encoded_words_of(std::string_view value) {
    std::vector<std::string> words;
    std::istringstream in{std::string(value)};
    for (std::string word; in >> word;)
        if (word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) words.push_back(word);
    return words;
}

}  // namespace mail_testing
