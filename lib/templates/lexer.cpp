// Lexer of the template language: text outside {{ }}, tokens inside.
#include "templates/lexer.hpp"

#include <cstdint>

namespace tmpl::detail {
namespace {

// Splits template source into tokens in one forward pass. run cuts the source at each "{{", pushes
// the text before it and calls action, which reads tokens up to the closing delimiter and returns
// whether the text behind it is to be trimmed. The scanning methods share the position pos_ and
// the line number line_. A method that fails records an error and returns, and the loops in run
// and action stop when they see it. describe turns a token into a short phrase.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_name_char(char c) { return is_letter(c) || is_digit(c); }

// Expects a hex digit; quoted tests with is_hex before it calls this.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Picks one to four bytes by the size of cp: the lead byte takes the top bits, each following byte
// six more. U+20AC needs three: 0xE2, 0x82, 0xAC. quoted turns away surrogates and values above
// 0x10FFFF beforehand, so four bytes are enough.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct Keyword {
    std::string_view word;
    Tok kind;
};
// Compared whole and with case, so "End" and "ending" stay plain identifiers.
constexpr Keyword kKeywords[] = {
    {"if", Tok::If},         {"else", Tok::Else},   {"end", Tok::End},           {"range", Tok::Range},
    {"with", Tok::With},     {"define", Tok::Define}, {"template", Tok::Template}, {"block", Tok::Block},
    {"break", Tok::Break},   {"continue", Tok::Continue}, {"nil", Tok::Nil},     {"true", Tok::True},
    {"false", Tok::False},
};

class Lexer {
public:
    Lexer(std::string_view src, std::string_view file) : src_(src), file_(file) {}

    LexResult run() {
        LexResult r;
        bool trim_next = false;
        // Each round takes one stretch of text and the action behind it; trim_next carries the
        // "-}}" of one action over to the text of the next round.
        while (pos_ < src_.size() && error_.empty()) {
            std::size_t open = src_.find("{{", pos_);
            std::size_t text_end = open == std::string_view::npos ? src_.size() : open;
            // The "-" is a trim mark when a blank follows it, so "{{-3}}" still holds a negative
            // number.
            bool trim_before = open != std::string_view::npos && open + 3 < src_.size() && src_[open + 2] == '-' &&
                               is_blank(src_[open + 3]);
            std::string_view text = src_.substr(pos_, text_end - pos_);
            // text_line stays at the start of the text while line_ moves past the whole of it.
            // Counting comes before trimming, so newlines that are cut away still count.
            int text_line = line_;
            line_ += count_lines(text);
            if (trim_next) {
                std::size_t k = 0;
                while (k < text.size() && is_blank(text[k])) ++k;
                text_line += count_lines(text.substr(0, k));
                text.remove_prefix(k);
            }
            if (trim_before) {
                while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
            }
            // Two actions side by side, or text that is trimmed away whole, leave no token between
            // them.
            if (!text.empty()) push(r, Tok::Text, text, text_line, false);
            if (open == std::string_view::npos) break;
            pos_ = open + 2 + (trim_before ? 2 : 0);
            trim_next = action(r, open);
        }
        // Tokens read before the error are dropped, so the result is either a list that ends in
        // Eof or an error text.
        if (!error_.empty()) return LexResult{{}, error_};
        push(r, Tok::Eof, {}, line_, false);
        return r;
    }

private:
    static int count_lines(std::string_view s) {
        int n = 0;
        for (char c : s) n += c == '\n';
        return n;
    }

    void push(LexResult& r, Tok kind, std::string_view text, int line, bool space) {
        Token t;
        t.kind = kind;
        t.text = text;
        t.line = line;
        t.space_before = space;
        r.tokens.push_back(std::move(t));
    }

    void fail(std::string what, int line) {
        // Keeps the first error. Nothing is thrown, so whoever calls this has to return at once.
        if (error_.empty()) error_ = std::string(file_) + ":" + std::to_string(line) + ": " + what;
    }

    // Closing delimiter at pos_: "}}" or " -}}" (the blank already skipped, so only
    // "-}}" after a blank). Returns 0 when none, else its length; sets trim.
    std::size_t close_at(bool after_blank, bool& trim) const {
        // compare shortens its length at the end of the source, so no size test is needed here,
        // but pos_ must not lie beyond the end or it throws.
        if (src_.compare(pos_, 2, "}}") == 0) {
            trim = false;
            return 2;
        }
        // In "x -}}" the "-" belongs to the delimiter. In "x-}}" no blank stands before it, so
        // token gets it and refuses it.
        if (after_blank && src_.compare(pos_, 3, "-}}") == 0) {
            trim = true;
            return 3;
        }
        return 0;
    }

    // Lexes one action whose "{{" starts at open; returns whether its closing
    // delimiter asks to trim the following text.
    bool action(LexResult& r, std::size_t open) {
        // An action may span lines; if it is never closed, the error names the line where it
        // opened.
        int open_line = line_;
        // A comment is recognised here alone, directly behind the opening delimiter or its trim
        // mark, and gives no tokens. Further inside an action "/" is an unexpected character.
        if (src_.compare(pos_, 2, "/*") == 0) return comment(open_line);
        push(r, Tok::Open, src_.substr(open, 2), open_line, false);
        while (error_.empty()) {
            // Tells close_at whether a "-" may be a trim mark, and is stored in the token, so that
            // ".A .B" can be told from ".A.B".
            bool blank = false;
            while (pos_ < src_.size() && is_blank(src_[pos_])) {
                if (src_[pos_] == '\n') ++line_;
                ++pos_;
                blank = true;
            }
            if (pos_ >= src_.size()) {
                fail("unclosed action", open_line);
                return false;
            }
            bool trim = false;
            // Comes before token, which would refuse the "}" as an unexpected character.
            if (std::size_t len = close_at(blank, trim)) {
                push(r, Tok::Close, src_.substr(pos_, len), line_, blank);
                pos_ += len;
                return trim;
            }
            token(r, blank);
        }
        return false;
    }

    bool comment(int open_line) {
        std::size_t end = src_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) {
            fail("unclosed comment", open_line);
            return false;
        }
        line_ += count_lines(src_.substr(pos_, end - pos_));
        pos_ = end + 2;
        bool trim = false;
        bool blank = false;
        if (pos_ < src_.size() && is_blank(src_[pos_]) && src_.compare(pos_ + 1, 3, "-}}") == 0) {
            if (src_[pos_] == '\n') ++line_;
            ++pos_;
            blank = true;
        }
        std::size_t len = close_at(blank, trim);
        if (len == 0) {
            fail("comment ends before closing delimiter", line_);
            return false;
        }
        pos_ += len;
        return trim;
    }

    void token(LexResult& r, bool space) {
        std::size_t start = pos_;
        char c = src_[pos_];
        // Moves past the character before pushing; the text still comes from start, which was
        // saved first.
        auto single = [&](Tok kind) {
            ++pos_;
            push(r, kind, src_.substr(start, 1), line_, space);
        };
        switch (c) {
        case '(': return single(Tok::LParen);
        case ')': return single(Tok::RParen);
        case '|': return single(Tok::Pipe);
        case ',': return single(Tok::Comma);
        case '=': return single(Tok::Assign);
        case ':':
            // ":" has no use of its own, so it is an error unless "=" follows at once.
            if (src_.compare(pos_, 2, ":=") == 0) {
                pos_ += 2;
                push(r, Tok::Declare, src_.substr(start, 2), line_, space);
                return;
            }
            return fail("expected := after \":\"", line_);
        case '"': return quoted(r, space);
        case '`': return raw(r, space);
        case '$': {
            // The name may be empty: "$" alone is a Var token too.
            ++pos_;
            while (pos_ < src_.size() && is_name_char(src_[pos_])) ++pos_;
            push(r, Tok::Var, src_.substr(start, pos_ - start), line_, space);
            return;
        }
        case '.':
            // A digit behind the dot makes a number (.5) and a letter a field, whose text keeps
            // the dot (.Name); otherwise the dot stands alone. ".A.B" therefore gives two Field
            // tokens.
            if (pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1])) return number(r, space);
            if (pos_ + 1 < src_.size() && is_letter(src_[pos_ + 1])) {
                ++pos_;
                while (pos_ < src_.size() && is_name_char(src_[pos_])) ++pos_;
                push(r, Tok::Field, src_.substr(start, pos_ - start), line_, space);
                return;
            }
            return single(Tok::Dot);
        default: break;
        }
        // A sign belongs to the number when a digit or a dot follows directly. A lone "+" or "-"
        // is refused further down, as there is no token for it.
        if (is_digit(c) || ((c == '-' || c == '+') && pos_ + 1 < src_.size() &&
                            (is_digit(src_[pos_ + 1]) || src_[pos_ + 1] == '.'))) {
            return number(r, space);
        }
        if (is_letter(c)) {
            while (pos_ < src_.size() && is_name_char(src_[pos_])) ++pos_;
            std::string_view word = src_.substr(start, pos_ - start);
            Tok kind = Tok::Ident;
            for (const Keyword& k : kKeywords) {
                if (k.word == word) kind = k.kind;
            }
            push(r, kind, word, line_, space);
            return;
        }
        // Bytes outside printable ASCII are shown by number, which keeps the message readable:
        // 0xC3 appears as "byte 195".
        std::string shown = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F
                                ? std::string(1, c)
                                : "byte " + std::to_string(static_cast<unsigned char>(c));
        fail("unexpected \"" + shown + "\" in action", line_);
    }

    void number(LexResult& r, bool space) {
        std::size_t start = pos_;
        if (src_[pos_] == '-' || src_[pos_] == '+') ++pos_;
        // Tested behind the sign, so "-0x1F" is read as hex. The hex branch takes no fraction or
        // exponent.
        if (src_.compare(pos_, 2, "0x") == 0 || src_.compare(pos_, 2, "0X") == 0) {
            pos_ += 2;
            while (pos_ < src_.size() && is_hex(src_[pos_])) ++pos_;
        } else {
            while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
            if (pos_ < src_.size() && src_[pos_] == '.') {
                ++pos_;
                while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
            }
            if (pos_ < src_.size() && (src_[pos_] == 'e' || src_[pos_] == 'E')) {
                ++pos_;
                // The sign of an exponent is taken here, or "2e-3" would split at the "-".
                if (pos_ < src_.size() && (src_[pos_] == '+' || src_[pos_] == '-')) ++pos_;
                while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
            }
        }
        // A number must end where the token ends: "12ab" or "1.2.3" is a typo.
        if (pos_ < src_.size() && (is_name_char(src_[pos_]) || src_[pos_] == '.')) {
            while (pos_ < src_.size() && (is_name_char(src_[pos_]) || src_[pos_] == '.')) ++pos_;
            // The rest is read first so that the message shows the whole word, "12ab" and not just
            // "12".
            return fail("bad number syntax: \"" + std::string(src_.substr(start, pos_ - start)) + "\"", line_);
        }
        push(r, Tok::Number, src_.substr(start, pos_ - start), line_, space);
    }

    void quoted(LexResult& r, bool space) {
        // start keeps the opening quote, so the token's text is the source as written, while value
        // gets the decoded string. For "a\tb" the text has six characters and the value three.
        std::size_t start = pos_++;
        std::string value;
        while (true) {
            // A line end inside the quotes is an error, so a forgotten quote is reported on its
            // own line. It also means that line_ needs no update in here.
            if (pos_ >= src_.size() || src_[pos_] == '\n') return fail("unterminated quoted string", line_);
            char c = src_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (pos_ >= src_.size()) return fail("unterminated quoted string", line_);
            char e = src_[pos_++];
            switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 'a': value += '\a'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'v': value += '\v'; break;
            case '\\': value += '\\'; break;
            case '"': value += '"'; break;
            case '\'': value += '\''; break;
            case 'x':
            case 'u':
            case 'U': {
                std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
                std::uint32_t cp = 0;
                for (std::size_t k = 0; k < digits; ++k) {
                    if (pos_ >= src_.size() || !is_hex(src_[pos_])) return fail("bad escape in quoted string", line_);
                    cp = cp * 16 + static_cast<std::uint32_t>(hex_value(src_[pos_++]));
                }
                if (e == 'x') {
                    value += static_cast<char>(cp);
                } else {
                    // Surrogates and numbers above 0x10FFFF are not characters and have no valid
                    // UTF-8 form.
                    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                        return fail("bad escape in quoted string", line_);
                    }
                    append_utf8(value, cp);
                }
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    // An octal escape has exactly three digits, the first of them already read.
                    // \101 is 1 * 64 + 0 * 8 + 1 = 65, the letter "A"; \400 would be 256, more
                    // than a byte holds, and is refused.
                    std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
                    for (int k = 0; k < 2; ++k) {
                        if (pos_ >= src_.size() || src_[pos_] < '0' || src_[pos_] > '7') {
                            return fail("bad escape in quoted string", line_);
                        }
                        cp = cp * 8 + static_cast<std::uint32_t>(src_[pos_++] - '0');
                    }
                    if (cp > 0xFF) return fail("bad escape in quoted string", line_);
                    value += static_cast<char>(cp);
                    break;
                }
                return fail("bad escape in quoted string", line_);
            }
        }
        push(r, Tok::String, src_.substr(start, pos_ - start), line_, space);
        // Set after push, which has no parameter for it; back() is the token just added.
        r.tokens.back().value = std::move(value);
    }

    void raw(LexResult& r, bool space) {
        std::size_t start = pos_;
        std::size_t end = src_.find('`', pos_ + 1);
        if (end == std::string_view::npos) return fail("unterminated raw quoted string", line_);
        // A raw string may span lines, so the token keeps the line it starts on while line_ moves
        // past the body. Backslashes stay as they are, and a backquote can't occur inside, as the
        // first one ends the string.
        int line = line_;
        std::string_view body = src_.substr(start + 1, end - start - 1);
        line_ += count_lines(body);
        pos_ = end + 1;
        push(r, Tok::String, src_.substr(start, pos_ - start), line, space);
        r.tokens.back().value = std::string(body);
    }

    std::string_view src_;
    std::string_view file_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string error_;
};

}  // namespace

// A new Lexer for each call, as run leaves pos_ and line_ where the source ended.
LexResult lex(std::string_view source, std::string_view file) { return Lexer(source, file).run(); }

std::string describe(const Token& t) {
    // Built by appending: GCC 12 warns (wrongly) about "literal" + std::string here.
    auto wrapped = [&](std::string_view open, std::string_view close) {
        std::string s(open);
        s += t.text;
        s += close;
        return s;
    };
    switch (t.kind) {
    case Tok::Eof: return "end of file";
    // A fixed text, so a closing "-}}" is shown as "}}" too.
    case Tok::Close: return "\"}}\"";
    case Tok::Text: return "text";
    // These words head an action, so they appear in its delimiters, as {{end}}. nil, true and
    // false fall to the default and are quoted like names and numbers.
    case Tok::If:
    case Tok::Else:
    case Tok::End:
    case Tok::Range:
    case Tok::With:
    case Tok::Define:
    case Tok::Template:
    case Tok::Block:
    case Tok::Break:
    case Tok::Continue: return wrapped("{{", "}}");
    default: return wrapped("\"", "\"");
    }
}

}  // namespace tmpl::detail
