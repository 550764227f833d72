// Small text helpers on UTF-8: trimming Unicode white space, ASCII case, safe cuts.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Removes every character that Unicode classes as white space (blanks, tabs, line
// breaks, no-break and ideographic spaces, …) from both ends.
std::string_view trim_space(std::string_view s);

// Removes trailing blanks (" ") only, as the databases' RTRIM does.
std::string_view rtrim_blanks(std::string_view s);

// ASCII letters to capitals; other bytes unchanged.
std::string to_upper_ascii(std::string_view s);

// The longest prefix of at most max_bytes bytes that does not end inside a UTF-8
// character, so a cut text stays valid UTF-8.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);

// Replaces every occurrence of `from` by `to`.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace text
