// CSV as spreadsheet programs open it (RFC 4180): cells separated by commas, rows ended by
// CRLF, a cell quoted when it holds a comma, a quote or a line break.
//
// A cell that begins with = + - @ (or a tab or carriage return before one) would be run as
// a formula by a spreadsheet; such a cell gets an apostrophe in front, so what visitors
// typed is shown, never run.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace text {

// The UTF-8 byte order mark: with it, Excel reads a CSV file as UTF-8 (Thai included).
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void append_csv_row(std::string& out, std::span<const std::string> cells);

}  // namespace text
