// String escaping and the nlohmann::json walk of the JSON writer.
#include "json/writer.hpp"

#include <cmath>

#include "text/byte_set.hpp"

namespace json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned code) {
    out += "\\u";
    out.push_back(kHex[(code >> 12) & 15]);
    out.push_back(kHex[(code >> 8) & 15]);
    out.push_back(kHex[(code >> 4) & 15]);
    out.push_back(kHex[code & 15]);
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at text[i] (lead byte >= 0x80), 0 when the
// bytes there are not one: overlong forms, surrogates and code points past U+10FFFF
// are refused like stray and missing continuation bytes.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = at(i);
    std::size_t left = text.size() - i;
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && is_continuation(at(i + 1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 0;
        unsigned char c1 = at(i + 1);
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return c1 >= lo && c1 <= hi && is_continuation(at(i + 2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 0;
        unsigned char c1 = at(i + 1);
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return c1 >= lo && c1 <= hi && is_continuation(at(i + 2)) && is_continuation(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

// True when text[i] starts a well-formed three-byte character that JSON keeps as it is
// (every one but U+2028 and U+2029): the common case of Thai text, checked without the
// general decoder.
inline bool three_byte_plain(const unsigned char* bytes, std::size_t size, std::size_t i) {
    if (i + 2 >= size) return false;
    unsigned char c = bytes[i], c1 = bytes[i + 1], c2 = bytes[i + 2];
    if ((c & 0xF0) != 0xE0 || !is_continuation(c1) || !is_continuation(c2)) return false;
    if (c == 0xE0) return c1 >= 0xA0;                            // overlong
    if (c == 0xED) return c1 <= 0x9F;                            // surrogates
    if (c == 0xE2) return !(c1 == 0x80 && (c2 & 0xFE) == 0xA8);  // line and paragraph separators
    return true;
}

// ASCII bytes that JSON or an HTML page must not see raw.
constexpr text::ByteSet kJsonMarks = [] {
    text::ByteSet marks("\"\\<>&");
    marks.add_range(0x00, 0x1F);
    return marks;
}();

// The index of the first byte at or after `from` that is not appended as it is: ASCII to
// escape, a byte that is not UTF-8, or the start of U+2028 or U+2029; text.size() if none.
std::size_t plain_until(std::string_view text, std::size_t from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = from;
    while (i < size) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            if (kJsonMarks.contains(c)) return i;
            ++i;
        } else if (three_byte_plain(bytes, size, i)) {
            i += 3;
        } else {
            // Every other well-formed character passes too, but for the two separators,
            // the only three-byte ones three_byte_plain refuses.
            std::size_t n = utf8_sequence(text, i);
            if (n == 0 || n == 3) return i;
            i += n;
        }
    }
    return size;
}

}  // namespace

// Bytes that stand for themselves are appended in runs, not one by one: a branch list is
// mostly Thai text, three bytes a letter.
void append_escaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t run = 0;  // start of the bytes not yet appended
    for (;;) {
        std::size_t i = plain_until(text, run);
        out.append(text.data() + run, i - run);
        if (i == text.size()) return;
        unsigned char c = bytes[i];
        run = i + 1;
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: append_u_escape(out, c);  // other controls, and < > &
            }
        } else if (utf8_sequence(text, i) == 0) {
            out += "\\ufffd";  // one replacement per byte that is not UTF-8
        } else {
            // U+2028 and U+2029 (E2 80 A8 / E2 80 A9) end lines in JavaScript.
            append_u_escape(out, 0x2000u | (bytes[i + 2] - 0x80u));
            run = i + 3;
        }
    }
}

std::string escape(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

namespace writing {

void write_string(std::string& out, std::string_view text) {
    out.push_back('"');
    append_escaped(out, text);
    out.push_back('"');
}

void write_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no form for them
        return;
    }
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void write_json(std::string& out, const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::null:
        case Type::discarded:
        case Type::binary:
            out += "null";
            return;
        case Type::boolean: write(out, value.get<bool>()); return;
        case Type::number_integer: write(out, value.get<std::int64_t>()); return;
        case Type::number_unsigned: write(out, value.get<std::uint64_t>()); return;
        case Type::number_float: write_double(out, value.get<double>()); return;
        case Type::string: write_string(out, value.get_ref<const std::string&>()); return;
        case Type::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : value) {
                if (!first) out.push_back(',');
                first = false;
                write_json(out, item);
            }
            out.push_back(']');
            return;
        }
        case Type::object: {
            // nlohmann::json keeps its members in a std::map: ascending byte order.
            out.push_back('{');
            bool first = true;
            for (const auto& [k, v] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                write_string(out, k);
                out.push_back(':');
                write_json(out, v);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace writing

}  // namespace json
