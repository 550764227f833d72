// Content codings: which one a client accepts (Accept-Encoding), whether a content type
// is worth compressing, and gzip and brotli themselves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace http {

enum class Coding { identity, gzip, br };

// "gzip", "br" (empty for identity): the value of Content-Encoding.
std::string_view coding_name(Coding coding);

// The coding to answer with, from the request's Accept-Encoding: brotli or gzip, the one
// preferred first when the client takes both alike (q-values honoured, q=0 refuses, "*"
// stands for any coding not named); identity when it takes neither.
Coding choose_coding(std::string_view accept_encoding, bool prefer_brotli);

// Text-like content types (HTML, CSS, JavaScript, JSON, SVG, XML, plain text): the ones
// compression shrinks. Pictures, fonts and archives are compressed already.
bool compressible(std::string_view content_type);

// The data compressed; nullopt when compressing fails or does not make it smaller.
// `quality` is brotli's 0..11 or gzip's level 1..9.
std::optional<std::string> compress(std::string_view data, Coding coding, int quality);

}  // namespace http
