// UTF-8 <-> UTF-16 for the ODBC wide-character buffers (SQLWCHAR is 16 bits in unixODBC).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sql::odbc {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace sql::odbc
