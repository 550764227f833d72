/*
 * Appends one CSV row to a string the caller owns: each cell is judged on its own, then written
 * with whatever apostrophe and quotes it needs.
 */
#include "text/csv.hpp"

namespace text {

namespace {

bool starts_formula(std::string_view cell) {
    const std::size_t first = cell.find_first_not_of("\t\r");
    if (first == std::string_view::npos) return false;
    const char c = cell[first];
    // A leading tab or carriage return is enough to guard, so "\tabc" counts although "a" starts
    // no formula.
    return c == '=' || c == '+' || c == '-' || c == '@' || first > 0;
}

void append_cell(std::string& out, std::string_view cell) {
    const bool guarded = starts_formula(cell);
    const bool quoted = guarded || cell.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out.push_back('"');
    if (guarded) out.push_back('\'');
    for (char c : cell) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    if (quoted) out.push_back('"');
}

}  // namespace

void append_csv_row(std::string& out, std::span<const std::string> cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out.push_back(',');
        append_cell(out, cells[i]);
    }
    out += "\r\n";
}

}  // namespace text
