// Escapers for every context: HTML text and attributes, URLs, JavaScript, CSS.
#include "templates/escape.hpp"

#include <array>
#include <cmath>

#include "text/byte_set.hpp"

namespace tmpl::detail {
namespace {

// Turns a value into text that stays inert where the page puts it, in up to two layers.
// write_value has produce write the content form (URL, JavaScript, JSON or CSS), then escape_html
// encodes that for the markup around it, unless the wrap is Raw. Plain values skip the first layer
// and dropped ones write nothing. The HTML, URL and JavaScript escapers share one scheme: copy the
// run of passing bytes, write a replacement, start a new run behind it. Their tables are
// constants, so the one thing kept between writes is the caller's Scratch.
constexpr char kHex[] = "0123456789ABCDEF";

constexpr bool is_alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_hex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr bool is_unreserved(unsigned char c) { return is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Replacement texts of HTML-significant bytes; empty where the byte passes.
struct HtmlTable {
    std::array<std::string_view, 256> quoted{};
    std::array<std::string_view, 256> unquoted{};
    text::ByteSet quoted_marks;    // the bytes with a replacement
    text::ByteSet unquoted_marks;
    constexpr HtmlTable() {
        quoted['&'] = "&amp;";
        quoted['<'] = "&lt;";
        quoted['>'] = "&gt;";
        quoted['"'] = "&#34;";
        quoted['\''] = "&#39;";
        // A raw NUL is a parse error in HTML and is handled differently from place to place, so
        // the replacement character is written instead.
        quoted[0] = "&#xFFFD;";
        // Copied before the extra entries go in, so the unquoted table holds the quoted
        // replacements plus the seven below. Without quotes a blank ends the attribute value: "a
        // b" has to become "a&#32;b" to stay one value.
        unquoted = quoted;
        unquoted[' '] = "&#32;";
        unquoted['\t'] = "&#9;";
        unquoted['\n'] = "&#10;";
        unquoted['\f'] = "&#12;";
        unquoted['\r'] = "&#13;";
        unquoted['='] = "&#61;";
        unquoted['`'] = "&#96;";
        // The mark sets are derived from the finished tables, so a byte is marked exactly when it
        // has a replacement. escape_html relies on that: a marked byte with an empty text would
        // vanish from the page.
        for (unsigned c = 0; c < 256; ++c) {
            if (!quoted[c].empty()) quoted_marks.add(static_cast<unsigned char>(c));
            if (!unquoted[c].empty()) unquoted_marks.add(static_cast<unsigned char>(c));
        }
    }
};
constexpr HtmlTable kHtml;

// Bytes a URL keeps as they are: the unreserved ones and the delimiters.
constexpr text::ByteSet url_marks(std::string_view kept) {
    text::ByteSet marks;
    for (unsigned c = 0; c < 256; ++c) {
        auto u = static_cast<unsigned char>(c);
        // Single quotes and parentheses are in neither kept list, so "'" becomes %27 and ")"
        // becomes %29, and a URL can't close a quoted string or a CSS url(...). Bytes from 0x80 up
        // are marked too, so UTF-8 is encoded byte by byte.
        if (!is_unreserved(u) && kept.find(static_cast<char>(u)) == std::string_view::npos) marks.add(u);
    }
    return marks;
}
// Bytes that normalize_url encodes or looks at ("%").
constexpr text::ByteSet kUrlMarks = url_marks(":/?#[]@!$&*+,;=");
// Bytes that encode_url_component encodes.
constexpr text::ByteSet kUrlComponentMarks = url_marks("");

// JavaScript string escapes of ASCII bytes; empty where the byte passes. Quotes of every
// kind, "<", ">", "&", "/" and "$" are escaped so that a string stays inert even where
// the surrounding code was misread (an HTML attribute, a template literal, a regexp).
struct JsTable {
    std::array<std::string_view, 128> esc{};
    constexpr JsTable() {
        constexpr std::string_view controls[32] = {
            "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
            "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
            "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
            "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
        };
        for (int i = 0; i < 32; ++i) esc[i] = controls[i];
        esc[0x7F] = "\\u007f";
        esc['\\'] = "\\\\";
        esc['"'] = "\\u0022";
        esc['\''] = "\\u0027";
        esc['`'] = "\\u0060";
        esc['<'] = "\\u003c";
        esc['>'] = "\\u003e";
        esc['&'] = "\\u0026";
        esc['/'] = "\\/";
        esc['$'] = "\\u0024";
    }
};
constexpr JsTable kJs;

// High four bits first, then the low four: 0x2F gives %2F.
void percent(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// Folds a alone, so b must be given in lower case: "HTTP" matches "http", but not the other way
// round.
bool ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// Recurses into lists, maps and records, appending to one string on the way. The comma goes before
// an item, not after it, so an empty list gives [] and none trails. Texts and keys pass through
// escape_js_string, so they can't end the script element around them.
void append_json_inner(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Value::Kind::Int: append_text(out, v); return;
    case Value::Kind::Double:
        // JSON has no spelling for NaN and the infinities, so they become null.
        if (std::isfinite(v.as_double())) {
            append_double(out, v.as_double());
        } else {
            out += "null";
        }
        return;
    case Value::Kind::Text:
        out += '"';
        escape_js_string(out, v.as_text());
        out += '"';
        return;
    case Value::Kind::List: {
        out += '[';
        bool first = true;
        for (const Value& e : v.as_list()) {
            if (!first) out += ',';
            first = false;
            append_json_inner(out, e);
        }
        out += ']';
        return;
    }
    case Value::Kind::Map: {
        out += '{';
        bool first = true;
        for (const MapEntry& e : v.as_map()) {
            if (!first) out += ',';
            first = false;
            out += '"';
            escape_js_string(out, e.key);
            out += "\":";
            append_json_inner(out, e.value);
        }
        out += '}';
        return;
    }
    case Value::Kind::Record: {
        out += '{';
        // Names and fields run in parallel: field i is written under names[i], so the schema needs
        // at least as many names as the record has fields.
        const auto& names = v.schema().names;
        auto fields = v.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += '"';
            escape_js_string(out, names[i]);
            out += "\":";
            append_json_inner(out, fields[i]);
        }
        out += '}';
        return;
    }
    }
}

bool css_token_safe(std::string_view t) {
    // css_value_safe splits at each blank and comma, so "a, b" yields an empty token between the
    // two.
    if (t.empty()) return true;
    if (t[0] == '#') {
        std::size_t n = t.size() - 1;
        // The digit counts of CSS colours: #rgb, #rgba, #rrggbb and #rrggbbaa. "#12345" is
        // refused.
        if (n != 3 && n != 4 && n != 6 && n != 8) return false;
        for (char c : t.substr(1)) {
            if (!is_hex(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    std::size_t i = 0;
    // The sign is stepped over to see whether a number follows. In "-webkit-box" a letter does, so
    // the name check starts again from the first character; "+red" fails there, as "+" can't open
    // a name.
    if (t[0] == '+' || t[0] == '-') ++i;
    if (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) {
        // A number with an optional unit: 12, -1.5em, .5, 50%.
        std::size_t digits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
        if (i < t.size() && t[i] == '.') {
            ++i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
        }
        // "." and "-." end here, while ".5" has its digit.
        if (digits == 0) return false;
        if (i < t.size() && t[i] == '%') return i + 1 == t.size();
        while (i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z'))) ++i;
        // The unit has to reach the end of the token. "1e3" is refused, because "e" is taken as
        // the unit and "3" is left over.
        return i == t.size();
    }
    // A name: red, sans-serif, -webkit-box. Names that old browsers run as code are out.
    i = 0;
    while (i < t.size() && i < 2 && t[i] == '-') ++i;
    // One or two hyphens alone are no name; returning here also keeps t[i] in range.
    if (i == t.size()) return false;
    char first = t[i];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_')) return false;
    std::string lower;
    for (char c : t) {
        auto u = static_cast<unsigned char>(c);
        if (!(is_alnum(u) || c == '-' || c == '_')) return false;
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Searched anywhere in the lower-case copy, so "my-Binding" is refused along with "binding".
    for (std::string_view bad : {"expression", "binding", "behavior", "javascript"}) {
        if (lower.find(bad) != std::string::npos) return false;
    }
    return true;
}

// Content escaping of v for a content kind other than Plain and Drop.
void produce(std::string& out, Content content, const Value& v, std::string& text_buf) {
    if (content == Content::JsValue) {
        // A leading blank keeps "-1" from gluing onto a "-" before it ("x--1").
        bool negative = (v.kind() == Value::Kind::Int && v.as_int() < 0) ||
                        (v.kind() == Value::Kind::Double && std::signbit(v.as_double()) && std::isfinite(v.as_double()));
        // -0.0 has its sign bit set and gets the blank too; a negative infinity doesn't, as it is
        // written as null.
        if (negative) out += ' ';
        append_json_inner(out, v);
        return;
    }
    // The view points into v or into text_buf, so text_buf must not be the string written to.
    // write_value passes scratch.text here and the page or scratch.content as out.
    std::string_view text;
    if (v.kind() == Value::Kind::Text) {
        text = v.as_text();
    } else {
        text_buf.clear();
        append_text(text_buf, v);
        text = text_buf;
    }
    switch (content) {
    case Content::UrlStart:
        // The scheme is judged on the text as given, before normalize_url changes it. A refused
        // URL is replaced by a bare fragment, not repaired.
        if (url_scheme_allowed(text)) {
            normalize_url(out, text);
        } else {
            out += "#blocked";
        }
        return;
    case Content::UrlPart: encode_url_component(out, text); return;
    case Content::JsString: escape_js_string(out, text); return;
    case Content::CssValue: out += css_value_safe(text) ? text : std::string_view("blocked"); return;
    case Content::CssString: escape_css_string(out, text); return;
    default: return;
    }
}

}  // namespace

// Jumps from one marked byte to the next. For "a<b" it copies "a", writes &lt;, sets run to 2 and
// copies "b" after the loop. s must not point into out, as the appends may move that buffer.
void escape_html(std::string& out, std::string_view s, Wrap wrap) {
    const auto& table = wrap == Wrap::Unquoted ? kHtml.unquoted : kHtml.quoted;
    const auto& marks = wrap == Wrap::Unquoted ? kHtml.unquoted_marks : kHtml.quoted_marks;
    std::size_t run = 0;
    for (std::size_t i = marks.find_in(s, 0); i < s.size(); i = marks.find_in(s, run)) {
        out.append(s.data() + run, i - run);
        out += table[static_cast<unsigned char>(s[i])];
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
}

// What stands before the first colon is the scheme, unless "/", "?" or "#" comes earlier. With no
// such separator sep is npos, the largest value, so the scheme gets checked. "/a:b" passes,
// "javascript:x" is refused, and so is "host:80", where "host" reads as a scheme. Apart from case
// the match is exact, so a tab or blank inside the scheme refuses it.
bool url_scheme_allowed(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return true;
    std::size_t sep = url.find_first_of("/?#");
    if (sep < colon) return true;  // a relative URL with a colon in its path or query
    std::string_view scheme = url.substr(0, colon);
    return ieq(scheme, "http") || ieq(scheme, "https") || ieq(scheme, "mailto");
}

// Running it on its own output changes nothing: "a b%20c%" becomes "a%20b%20c%25" and stays so.
void normalize_url(std::string& out, std::string_view url) {
    std::size_t run = 0;
    for (std::size_t i = kUrlMarks.find_in(url, 0); i < url.size(); i = kUrlMarks.find_in(url, run)) {
        out.append(url.data() + run, i - run);
        auto c = static_cast<unsigned char>(url[i]);
        // Keep what is already encoded; a stray "%" is encoded itself.
        if (c == '%' && i + 2 < url.size() && is_hex(static_cast<unsigned char>(url[i + 1])) &&
            is_hex(static_cast<unsigned char>(url[i + 2]))) {
            out += '%';
        } else {
            percent(out, c);
        }
        run = i + 1;
    }
    out.append(url.data() + run, url.size() - run);
}

// Unlike normalize_url, this encodes delimiters and any "%", so the text stays one component:
// "a/b%20" becomes "a%2Fb%2520".
void encode_url_component(std::string& out, std::string_view s) {
    std::size_t run = 0;
    for (std::size_t i = kUrlComponentMarks.find_in(s, 0); i < s.size(); i = kUrlComponentMarks.find_in(s, run)) {
        out.append(s.data() + run, i - run);
        percent(out, static_cast<unsigned char>(s[i]));
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
}

void escape_js_string(std::string& out, std::string_view s) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        std::string_view rep;
        std::size_t len = 1;
        if (c < 0x80) {
            rep = kJs.esc[c];
        } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line in older JavaScript, even inside a string.
            rep = static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            len = 3;
        }
        if (rep.empty()) continue;
        out.append(s.data() + run, i - run);
        out += rep;
        // Steps over the rest of a three-byte sequence, less the step the loop adds. With i at 5
        // and len 3, i becomes 7 and run 8, where the loop goes on.
        i += len - 1;
        run = i + 1;
    }
    out.append(s.data() + run, s.size() - run);
}

void append_json(std::string& out, const Value& v) { append_json_inner(out, v); }

bool css_value_safe(std::string_view s) {
    // Tokens separated by blanks or commas: "10px 20px", "Sarabun, sans-serif".
    std::size_t i = 0;
    // With <=, an empty s is one empty token and passes, and so does the empty token behind a
    // final comma. The last round leaves i at size + 1, which ends the loop.
    while (i <= s.size()) {
        std::size_t end = s.find_first_of(" ,", i);
        if (end == std::string_view::npos) end = s.size();
        if (!css_token_safe(s.substr(i, end - i))) return false;
        i = end + 1;
    }
    return true;
}

void escape_css_string(std::string& out, std::string_view s) {
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (is_alnum(c) || c >= 0x80 || c == ' ' || c == '-' || c == '_' || c == '.' || c == ',') {
            out += ch;
            continue;
        }
        // "\22 " is a '"': the blank ends the hex escape and is not part of the text.
        out += '\\';
        // Bytes below 0x10 get a single digit: a line feed is written as "\A ".
        if (c >= 0x10) out += kHex[c >> 4];
        out += kHex[c & 0xF];
        // Without the blank, a '"' before the letter "a" would read as \22a, a different
        // character.
        out += ' ';
    }
}

void write_value(std::string& out, const Value& v, Escaper e, Scratch& scratch) {
    switch (e.content) {
    case Content::Drop: return;
    case Content::Plain:
        if (v.kind() == Value::Kind::Text) {
            escape_html(out, v.as_text(), e.wrap);
        } else {
            scratch.text.clear();
            append_text(scratch.text, v);
            escape_html(out, scratch.text, e.wrap);
        }
        return;
    default: break;
    }
    if (e.wrap == Wrap::Raw) {
        produce(out, e.content, v, scratch.text);
        return;
    }
    scratch.content.clear();
    produce(scratch.content, e.content, v, scratch.text);
    escape_html(out, scratch.content, e.wrap);
}

}  // namespace tmpl::detail
