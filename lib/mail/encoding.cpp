/*
 * Turns bytes and text into the forms a mail carries, each function building a new result without
 * shared state. base64 does the encoding for the other two: base64_lines calls it for each body
 * line and encoded_words for each piece, so each of these is padded on its own. crlf_lines works
 * on plain text and has to run before base64_lines, because line ends are out of reach once
 * encoded.
 */
#include "mail/encoding.hpp"

#include "text/text.hpp"

#include <openssl/evp.h>

namespace mail {
namespace {

// 57 bytes give exactly 76 characters of base64.
constexpr std::size_t kBytesPerBodyLine = 57;

}  // namespace

std::string base64(std::string_view bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8,
    // and no bytes give an empty string.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock takes an int length: encode in pieces that are a multiple of 3 bytes.
    constexpr std::size_t kPiece = 3 * (1u << 20);
    std::size_t written = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        std::string_view piece = bytes.substr(at, kPiece);
        // EVP_EncodeBlock also writes a NUL that its result does not count. The next piece
        // overwrites it, and the last one falls on the string's own terminator.
        written += static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                            reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size())));
    }
    out.resize(written);
    return out;
}

std::string base64_lines(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / kBytesPerBodyLine * 2 + 8);
    for (std::size_t at = 0; at < bytes.size(); at += kBytesPerBodyLine) {
        out += base64(bytes.substr(at, kBytesPerBodyLine));
        out += "\r\n";
    }
    return out;
}

std::vector<std::string> encoded_words(std::string_view utf8, std::size_t max_bytes) {
    std::vector<std::string> words;
    // max_bytes must be above 0: an empty piece removes nothing, and the loop would not end.
    while (!utf8.empty()) {
        std::string_view piece = text::utf8_prefix(utf8, max_bytes);
        // A run of stray continuation bytes has no character boundary to cut at.
        if (piece.empty()) piece = utf8.substr(0, max_bytes);
        words.push_back("=?UTF-8?B?" + base64(piece) + "?=");
        utf8.remove_prefix(piece.size());
    }
    return words;
}

std::string crlf_lines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Skips the LF of a CRLF pair so that the pair counts once: "a\r\r\nb" becomes
            // "a\r\n\r\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace mail
