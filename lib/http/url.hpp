// Percent-encoding, query strings and path cleaning.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// Decodes %XX escapes. With plus_as_space, "+" becomes a blank (form encoding).
// nullopt when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space = false);

// Encodes a path for a Location header or a link: keeps unreserved characters, "/" and
// the sub-delimiters that are safe in a path; everything else as %XX.
std::string encode_path(std::string_view path);

// Encodes a text as one URL component (query value, path segment).
std::string encode_component(std::string_view text);

// Splits "a=1&b=2" into decoded pairs in order; malformed escapes are kept as sent.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);

// The lexical clean form of an absolute path: "." elements removed, ".." resolved
// (never above "/"), repeated "/" collapsed; a trailing "/" kept. "" gives "/".
std::string clean_path(std::string_view path);

// True when clean_path(path) == path, found without building the clean form: nearly every
// request path is clean already.
bool is_clean_path(std::string_view path);

// True when some element of the path (split at "/" or "\") is "..".
bool has_dot_dot(std::string_view path);

}  // namespace http
