// A small SQL lexer: literals, quoted names and comments are skipped so that markers and
// separators inside them are not taken for real ones.
#include "sql/sql_text.hpp"

#include <algorithm>
#include <cctype>

namespace sql::text {
namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 letter of several bytes stays part of
// its name. The casts matter because std::isalnum is undefined for a negative char.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
           c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Returns the position just past the literal, quoted name or comment that starts at `pos`,
// or `pos` itself when nothing of the kind starts there.
std::size_t skip_quoted(std::string_view sql, std::size_t pos) {
    // Read unchecked, so `pos` must be below sql.size(); both scanning loops test that first.
    char c = sql[pos];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
        char close = c == '[' ? ']' : c;
        std::size_t i = pos + 1;
        while (i < sql.size()) {
            if (sql[i] == close) {
                // A doubled quote stands for itself inside the literal.
                if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    // In 'it''s' the quotes at 3 and 4 are passed as a pair, and the one at 6
                    // closes: the result is 7.
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        // An unclosed literal or quoted name takes the rest of the text, so nothing in it counts
        // as a marker or separator.
        return sql.size();
    }
    if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
        std::size_t end = sql.find('\n', pos);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
        std::size_t end = sql.find("*/", pos + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return pos;
}

}  // namespace

// One pass from left to right. The @pN test must come before the general name test, because "@" is
// a name character too and the marker would be swallowed as a name.
Scan scan(std::string_view sql) {
    Scan out;
    std::size_t pos = 0;
    while (pos < sql.size()) {
        std::size_t skipped = skip_quoted(sql, pos);
        if (skipped != pos) {
            pos = skipped;
            continue;
        }
        char c = sql[pos];
        if (c == '?') {
            out.question_marks.push_back(pos);
        } else if (c == ';') {
            out.semicolons.push_back(pos);
        } else if (c == '@' && pos + 2 < sql.size() && sql[pos + 1] == 'p' &&
                   std::isdigit(static_cast<unsigned char>(sql[pos + 2])) &&
                   (pos == 0 || !is_name_char(sql[pos - 1]))) {
            std::size_t end = pos + 2;
            int number = 0;
            while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) {
                // The cap keeps a long run of digits from overflowing int: the largest
                // intermediate value is 10,000,009.
                number = std::min(number * 10 + (sql[end] - '0'), 1'000'000);
                ++end;
            }
            if (end == sql.size() || !is_name_char(sql[end])) {
                out.markers.push_back({pos, end - pos, number});
                pos = end;
                continue;
            }
            // A name such as @p1x is no marker; its remaining characters are passed as a name on
            // the next turn.
            pos = end;
            continue;
        } else if (is_name_char(c)) {
            // Skip the rest of a name so that "x@p1" is not read as a marker.
            while (pos < sql.size() && is_name_char(sql[pos])) ++pos;
            continue;
        }
        ++pos;
    }
    return out;
}

// This is the largest number, not a count: @p3 and @p1 alone give 3.
int highest_marker(const Scan& scan) {
    int highest = 0;
    for (const Marker& m : scan.markers) highest = std::max(highest, m.number);
    return highest;
}

// The pieces are views into `sql`, so the text behind it must outlive the result.
std::vector<std::string_view> split_statements(std::string_view sql) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    auto add = [&](std::size_t end) {
        std::string_view piece = sql.substr(start, end - start);
        bool blank = std::all_of(piece.begin(), piece.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        // Only whitespace counts as blank; a piece holding just a comment is kept.
        if (!blank) out.push_back(piece);
    };
    for (std::size_t semicolon : scan(sql).semicolons) {
        add(semicolon);
        start = semicolon + 1;
    }
    // The text after the last ";" has no separator to end it, so it is added here; with no ";"
    // this is the whole text.
    add(sql.size());
    return out;
}

// A repeated marker gets an entry for each occurrence: "a = @p2 AND b = @p1 AND c = @p2" gives
// three "?" and params {1, 0, 1}.
Positional to_positional(std::string_view sql) {
    Positional out;
    std::size_t copied = 0;
    for (const Marker& m : scan(sql).markers) {
        out.text.append(sql.substr(copied, m.offset - copied));
        out.text.push_back('?');
        out.params.push_back(m.number - 1);
        copied = m.offset + m.length;
    }
    out.text.append(sql.substr(copied));
    return out;
}

// Repeated names are listed once per occurrence. For "@@ROWCOUNT" the first "@" fails the test on
// the character after it, and the name branch then passes the whole word, so the second "@" is not
// tried.
std::vector<NamedMarker> named_markers(std::string_view sql) {
    std::vector<NamedMarker> out;
    std::size_t pos = 0;
    while (pos < sql.size()) {
        std::size_t skipped = skip_quoted(sql, pos);
        if (skipped != pos) {
            pos = skipped;
            continue;
        }
        if (sql[pos] == '@' && (pos == 0 || !is_name_char(sql[pos - 1])) && pos + 1 < sql.size() &&
            sql[pos + 1] != '@' && is_name_char(sql[pos + 1])) {
            std::size_t end = pos + 1;
            while (end < sql.size() && is_name_char(sql[end])) ++end;
            std::string name(sql.substr(pos + 1, end - pos - 1));
            // At least one digit is needed and the "p" must be lower case: @p12 is left out, while
            // @p, @P1 and @p1x are named markers.
            const bool numbered_marker = name.size() > 1 && name[0] == 'p' &&
                                         std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (!numbered_marker) out.push_back({pos, std::move(name)});
            pos = end;
            continue;
        }
        if (is_name_char(sql[pos])) {
            while (pos < sql.size() && is_name_char(sql[pos])) ++pos;
            continue;
        }
        ++pos;
    }
    return out;
}

// With names {"Y", "X"}, "A = @X AND B = @Y" becomes "A = @p2 AND B = @p1". If a name is listed
// twice, its first place is used.
std::string numbered(std::string_view sql, const std::vector<std::string>& names) {
    std::string out;
    std::size_t copied = 0;
    for (const NamedMarker& m : named_markers(sql)) {
        auto it = std::find(names.begin(), names.end(), m.name);
        // `copied` stays where it is, so the next append carries the unknown marker over
        // unchanged.
        if (it == names.end()) continue;
        out.append(sql.substr(copied, m.offset - copied));
        out += "@p" + std::to_string(it - names.begin() + 1);
        // The 1 is for the "@", which `name` does not include.
        copied = m.offset + 1 + m.name.size();
    }
    out.append(sql.substr(copied));
    return out;
}

}  // namespace sql::text
