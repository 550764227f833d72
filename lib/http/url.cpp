// Percent-encoding, query strings and path cleaning.
#include "http/url.hpp"

namespace http {

namespace {

// Returns -1 for anything that is no hex digit. Both cases are accepted, so "%2f" and "%2F" decode
// alike, while encode writes capitals only.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Characters a path segment may carry as they are: the sub-delimiters, ":" and "@".
bool is_path_safe(unsigned char c) {
    switch (c) {
        case '/': case '!': case '$': case '&': case '\'': case '(': case ')': case '*':
        case '+': case ',': case ';': case '=': case ':': case '@':
            return true;
        default:
            return is_unreserved(c);
    }
}

// Works byte by byte: a byte that keep refuses becomes three characters, so a two-byte UTF-8
// character turns into two escapes. Both predicates used here refuse "%", so text that is already
// encoded gets encoded again ("%20" becomes "%2520").
template <class Keep>
std::string encode(std::string_view text, Keep keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative and would index before kHex. As
        // unsigned, 0xE9 gives the indexes 14 and 9, hence "%E9".
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // i + 2 is the index of the second digit, so an escape cut short by the end is refused
            // before it is read: "%41" passes (2 < 3), "%4" does not (2 >= 2).
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%2F" gives 2 * 16 + 15 = 47, a "/". The output is not scanned again, so "%252F"
            // yields "%2F".
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_as_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string encode_path(std::string_view path) { return encode(path, is_path_safe); }

std::string encode_component(std::string_view text) { return encode(text, is_unreserved); }

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> out;
    auto decode = [](std::string_view part) {
        auto decoded = percent_decode(part, true);
        // A part that fails to decode is kept whole, its "+" and valid escapes included: "a+b%"
        // stays "a+b%".
        return decoded ? std::move(*decoded) : std::string(part);
    };
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        // Only the first "=" splits: "a=b=c" gives "a" and "b=c". Decoding comes after splitting,
        // so an escaped "&" or "=" stays inside its key or value.
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            out.emplace_back(decode(pair), std::string());
        } else {
            out.emplace_back(decode(pair.substr(0, eq)), decode(pair.substr(eq + 1)));
        }
    }
    return out;
}

// Uses elements as a stack: "/a/./b/../c/" pushes a and b, pops b at "..", pushes c, and gives
// "/a/c/". The views point into path, so nothing is copied until the result is built.
std::string clean_path(std::string_view path) {
    std::vector<std::string_view> elements;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view element = path.substr(pos, slash - pos);
        if (element == "..") {
            if (!elements.empty()) elements.pop_back();
        } else if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        pos = slash + 1;
    }
    std::string out;
    for (std::string_view e : elements) {
        out.push_back('/');
        out.append(e);
    }
    // Has to come before path.back(), which needs a non-empty path.
    if (out.empty()) return "/";
    if (path.back() == '/') out.push_back('/');
    return out;
}

bool is_clean_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    std::size_t pos = 1;
    for (;;) {
        std::size_t slash = path.find('/', pos);
        std::string_view element = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (element == "." || element == "..") return false;
        if (slash == std::string_view::npos) return true;  // the last element; empty after a trailing "/"
        if (element.empty()) return false;                  // "//"
        pos = slash + 1;
    }
}

// Compares whole elements, so "a..b" does not match. Unlike clean_path it also splits at "\", so
// "a\..\b" does.
bool has_dot_dot(std::string_view path) {
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(pos, end - pos) == "..") return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace http
