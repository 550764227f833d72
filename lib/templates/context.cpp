// The HTML context machine: follows literal template text the way a browser reads it,
// closely enough to know how each value must be escaped.
#include "templates/context.hpp"

#include <array>

namespace tmpl::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes only ASCII letters, so the result does not depend on the locale and the bytes of UTF-8
// sequences pass through as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lower(c);
    return r;
}

// Only s is lowered, so prefix must already be in lower case: "URL(" matches the prefix "url(",
// but a prefix written "URL(" would match no text.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(s[i]) != prefix[i]) return false;
    }
    return true;
}

bool is_js_state(State s) {
    switch (s) {
    case State::Js:
    case State::JsDqStr:
    case State::JsSqStr:
    case State::JsTmplLit:
    case State::JsRegexp:
    case State::JsLineCmt:
    case State::JsBlockCmt: return true;
    default: return false;
    }
}

// Url counts as a CSS state even in a plain URL attribute such as href. Scanner::url() tells the
// two apart by css_url, which is None outside url(...).
bool is_css_state(State s) {
    switch (s) {
    case State::Css:
    case State::CssDqStr:
    case State::CssSqStr:
    case State::CssBlockCmt:
    case State::Url: return true;
    default: return false;
    }
}

// The content of these elements is read as text up to their end tag.
struct ElementName {
    // Must be in lower case, because classify_element() compares it with a lowered name and
    // find_end_tag() hands it to starts_with_ci() as the prefix.
    std::string_view name;
    Element element;
};
constexpr std::array<ElementName, 8> kElements{{
    {"script", Element::Script},
    {"style", Element::Style},
    {"title", Element::Title},
    {"textarea", Element::Textarea},
    {"xmp", Element::Xmp},
    {"iframe", Element::Iframe},
    {"noembed", Element::Noembed},
    {"noframes", Element::Noframes},
}};

// The whole name has to match: "SCRIPT" gives Script, while "script-x" gives None like every name
// that is not in the table.
Element classify_element(std::string_view name) {
    std::string n = lowered(name);
    for (const auto& e : kElements) {
        if (e.name == n) return e.element;
    }
    return Element::None;
}

std::string_view element_name(Element e) {
    for (const auto& k : kElements) {
        if (k.element == e) return k.name;
    }
    return "";
}

// Compared exactly, after classify_attribute() has lowered the name and cut its prefix. Names that
// merely contain "src", "uri" or "url" are caught there without an entry.
constexpr std::array<std::string_view, 19> kUrlAttributes{
    "href",    "src",      "action",  "formaction", "poster",  "cite",    "background", "codebase", "data",   "longdesc",
    "usemap",  "manifest", "icon",    "profile",    "classid", "archive", "ping",       "lowsrc",   "itemtype",
};

// Chooses how the value will be read, with the first matching rule deciding. "xlink:href" loses
// its prefix and becomes Url; "data-href" is also Url; "data-onclick" ends as Plain, because the
// script, style and srcdoc rules are skipped for data- names.
AttrKind classify_attribute(std::string_view raw) {
    std::string name = lowered(raw);
    // Has to come before the prefix is cut: "xmlns:a" would otherwise shrink to "a" and be
    // classified as Plain.
    if (name.starts_with("xmlns")) return AttrKind::Url;
    if (auto colon = name.rfind(':'); colon != std::string::npos) name.erase(0, colon + 1);
    bool data = name.starts_with("data-");
    if (data) {
        name.erase(0, 5);
    } else {
        if (name == "style") return AttrKind::Css;
        if (name.starts_with("on")) return AttrKind::Js;
        if (name == "srcdoc") return AttrKind::Srcdoc;
    }
    // Has to precede the substring test below, since "srcset" contains "src" and would become a
    // single Url, losing the restart after each comma in Scanner::url().
    if (name == "srcset" || name == "imagesrcset") return AttrKind::Srcset;
    for (std::string_view u : kUrlAttributes) {
        if (name == u) return AttrKind::Url;
    }
    // Unlisted names that look like URLs are treated as such, so "data-img-src" gets the scheme
    // check as well.
    if (name.find("src") != std::string::npos || name.find("uri") != std::string::npos ||
        name.find("url") != std::string::npos) {
        return AttrKind::Url;
    }
    return AttrKind::Plain;
}

// Words after which a "/" starts a regular expression rather than dividing.
constexpr std::array<std::string_view, 16> kRegexpKeywords{
    "break", "case",   "continue", "delete", "do",   "else", "finally", "in",
    "instanceof", "return", "throw", "try", "typeof", "void", "yield", "await",
};

// Bytes from 0x80 up count as word characters, which keeps UTF-8 identifiers in one piece. The
// cast is needed because char may be signed, and such bytes would then compare as negative.
bool is_js_word_char(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Builds a fresh Context so that the fields of the last attribute fall back to their defaults;
// left over, they would make equal positions compare as different. The element is kept because
// element_content() needs it at the ">".
Context in_tag(Element element) {
    Context c;
    c.state = State::Tag;
    c.element = element;
    return c;
}

// The context right after the ">" of a start tag.
Context element_content(Element element) {
    Context c;
    c.element = element;
    // The fresh Context has slash at Regexp, so a "/" as the first token of a script opens a
    // regular expression.
    switch (element) {
    case Element::Script: c.state = State::Js; break;
    case Element::Style: c.state = State::Css; break;
    case Element::None: c.state = State::Text; break;
    default: c.state = State::Rcdata; break;
    }
    return c;
}

// The context at the start of an attribute value.
Context value_start(Context c, Delim delim) {
    // Starts with url at Start and slash at Regexp, as nothing of the value has been read. The
    // element is carried along for in_tag() after the value, and attr for the comma rule of srcset
    // in Scanner::url().
    Context v;
    v.element = c.element;
    v.attr = c.attr;
    v.delim = delim;
    switch (c.attr) {
    case AttrKind::Url:
    case AttrKind::Srcset: v.state = State::Url; break;
    case AttrKind::Js: v.state = State::Js; break;
    case AttrKind::Css: v.state = State::Css; break;
    case AttrKind::Srcdoc: v.state = State::Srcdoc; break;
    default: v.state = State::Attr; break;
    }
    return v;
}

// Position of the end tag "</name" (followed by a blank, "/", ">" or the end of the
// text), or npos.
std::size_t find_end_tag(std::string_view s, std::string_view name) {
    // A candidate that fails is passed over and the search goes on behind it: for "script", the
    // text "</scripts></script>" gives 10, the position of the second "</".
    for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
        std::string_view rest = s.substr(i + 2);
        if (!starts_with_ci(rest, name)) continue;
        // A name that reaches the end of the text counts as an end tag. tag_name() then stays in
        // TagName, where a continuation of the name is refused.
        if (rest.size() == name.size()) return i;
        char after = rest[name.size()];
        if (is_space(after) || after == '/' || after == '>') return i;
    }
    return std::string_view::npos;
}

// Reads one piece of literal text. Each step takes a prefix of what is left, moves c_, appends to
// out_ what reaches the page, and returns the rest. Text may stop at any point, so everything the
// next piece needs to resume has to be in the Context.
class Scanner {
public:
    Scanner(Context c, std::string& out) : c_(c), out_(out) {}

    ScanResult run(std::string_view text) {
        std::string_view s = text;
        std::size_t at = 0;
        while (!s.empty() && error_.empty()) {
            // The rest is a suffix of text, so the difference in size is its offset. On an error
            // this is where the failing step began, for example the start of a script body, not
            // the exact character. A step that returns its input unread also changes the state,
            // which keeps the loop moving.
            at = text.size() - s.size();
            s = step(s);
        }
        return {c_, error_, error_.empty() ? 0 : at};
    }

private:
    std::string_view step(std::string_view s) {
        // Has to be tested before the element: in <script onclick="..."> the element is already
        // Script and the state is Js, but the text ends at the quote and not at an end tag.
        if (c_.delim != Delim::None) return attribute_value(s);
        if (c_.element == Element::Script && is_js_state(c_.state)) return element_body(s, "script");
        if (c_.element == Element::Style && is_css_state(c_.state)) return element_body(s, "style");
        switch (c_.state) {
        case State::Text: return text(s);
        case State::Rcdata: return rcdata(s);
        case State::TagOpen: return tag_open(s);
        case State::TagName: return tag_name(s, true, false);
        case State::Tag: return tag(s);
        case State::AttrName: return attr_name(s, true);
        case State::AfterName: return after_name(s);
        case State::BeforeValue: return before_value(s);
        case State::HtmlCmt: return html_comment(s);
        case State::Declaration: return declaration(s);
        // Drops the rest of the text unwritten and stays Dead, since it is never reached when the
        // template runs.
        case State::Dead: return {};
        default:
            // A script or style state outside its element cannot happen; stop safely.
            error_ = "internal: lost track of the context";
            return {};
        }
    }

    void emit(std::string_view s) { out_ += s; }

    std::string_view text(std::string_view s) {
        std::size_t lt = s.find('<');
        if (lt == std::string_view::npos) {
            emit(s);
            return {};
        }
        emit(s.substr(0, lt));
        s.remove_prefix(lt);
        if (s.starts_with("<!--")) {
            // Comments never reach the page.
            s.remove_prefix(4);
            // "<!-->" and "<!--->" are complete, empty comments in HTML. Searching for "-->" after
            // them would swallow the page text that follows.
            if (s.starts_with(">")) return s.substr(1);
            if (s.starts_with("->")) return s.substr(2);
            c_.state = State::HtmlCmt;
            return s;
        }
        // The text ends before it is clear whether a tag follows, so the decision is left to
        // tag_open() on the next piece. This check also guarantees that s[1], and s[2] after "</",
        // exist below.
        if (s.size() == 1 || (s.size() == 2 && s[1] == '/')) {
            emit(s);
            c_.state = State::TagOpen;
            return {};
        }
        // Only a letter after "</" makes an end tag; "</ x>" is read like a declaration, up to the
        // next ">".
        if (s[1] == '/') {
            emit("</");
            if (is_ascii_letter(s[2])) return tag_name(s.substr(2), false, true);
            c_.state = State::Declaration;
            return s.substr(2);
        }
        if (is_ascii_letter(s[1])) {
            emit("<");
            return tag_name(s.substr(1), false, false);
        }
        if (s[1] == '!' || s[1] == '?') {
            emit(s.substr(0, 2));
            c_.state = State::Declaration;
            return s.substr(2);
        }
        // A "<" followed by anything else is plain text, as in "a < b". It is written and reading
        // goes on behind it.
        emit("<");
        return s.substr(1);
    }

    std::string_view rcdata(std::string_view s) {
        std::size_t end = find_end_tag(s, element_name(c_.element));
        if (end == std::string_view::npos) {
            emit(s);
            return {};
        }
        // Writes the content and the "</"; tag_name() writes the name itself. Resetting the
        // context first means the ">" of this end tag leads back to HTML text.
        emit(s.substr(0, end + 2));
        c_ = Context{};
        return tag_name(s.substr(end + 2), false, true);
    }

    // The text before ended in "<" or "</". A letter now would form a tag name around the action,
    // which is refused; with any other character reading returns to ordinary text, and the
    // character is left for text().
    std::string_view tag_open(std::string_view s) {
        if (is_ascii_letter(s[0])) {
            error_ = "a template action splits a tag name";
            return {};
        }
        c_ = Context{};
        return s;
    }

    // continuing: the name started before a template action.
    std::string_view tag_name(std::string_view s, bool continuing, bool end_tag) {
        std::size_t n = 0;
        while (n < s.size() && !is_space(s[n]) && s[n] != '/' && s[n] != '>') ++n;
        // With n at 0 the name had ended exactly where the earlier text stopped, as in <input{{if
        // .X}} checked{{end}}>. That is accepted, and the blank moves on to Tag.
        if (continuing && n > 0) {
            error_ = "a template action splits a tag name";
            return {};
        }
        emit(s.substr(0, n));
        // An end tag gets no element; otherwise the ">" of "</script>" would start script content
        // again. A continued name keeps the element found when it started.
        if (!continuing) c_ = Context{State::TagName, end_tag ? Element::None : classify_element(s.substr(0, n))};
        if (n == s.size()) return {};
        c_.state = State::Tag;
        return s.substr(n);
    }

    // A "/" is skipped like a blank, so "<br/>" simply reaches its ">". "<script/>" still opens
    // script content, since HTML gives the slash no meaning there.
    std::string_view tag(std::string_view s) {
        std::size_t n = 0;
        while (n < s.size() && (is_space(s[n]) || s[n] == '/')) ++n;
        emit(s.substr(0, n));
        s.remove_prefix(n);
        if (s.empty()) return s;
        if (s[0] == '>') {
            emit(">");
            c_ = element_content(c_.element);
            return s.substr(1);
        }
        return attr_name(s, false);
    }

    std::string_view attr_name(std::string_view s, bool continuing) {
        std::size_t n = continuing ? 0 : 1;  // a leading "=" belongs to the name
        while (n < s.size() && !is_space(s[n]) && s[n] != '/' && s[n] != '>' && s[n] != '=') ++n;
        // The kind of attribute was chosen from the first part of the name, so more letters would
        // make it wrong: "hr" is Plain, yet "hr" continued by "ef" would be a URL.
        if (continuing && n > 0) {
            error_ = "a template action splits an attribute name";
            return {};
        }
        emit(s.substr(0, n));
        if (!continuing) {
            // Kept in c_ through AfterName and BeforeValue until value_start() uses it to choose
            // the state of the value.
            c_.attr = classify_attribute(s.substr(0, n));
            c_.state = State::AttrName;
        }
        if (n == s.size()) return {};
        c_.state = State::AfterName;
        return s.substr(n);
    }

    // Blanks alone leave the state as it is, so the "=" may come in a later piece of text.
    // Anything but "=" means the attribute has no value: attr is dropped and the character is left
    // unread for tag().
    std::string_view after_name(std::string_view s) {
        std::size_t n = 0;
        while (n < s.size() && is_space(s[n])) ++n;
        emit(s.substr(0, n));
        s.remove_prefix(n);
        if (s.empty()) return s;
        if (s[0] == '=') {
            emit("=");
            c_.state = State::BeforeValue;
            return s.substr(1);
        }
        c_ = in_tag(c_.element);
        return s;
    }

    std::string_view before_value(std::string_view s) {
        std::size_t n = 0;
        while (n < s.size() && is_space(s[n])) ++n;
        emit(s.substr(0, n));
        s.remove_prefix(n);
        if (s.empty()) return s;
        if (s[0] == '"' || s[0] == '\'') {
            emit(s.substr(0, 1));
            c_ = value_start(c_, s[0] == '"' ? Delim::Double : Delim::Single);
            return s.substr(1);
        }
        // An empty value, as in <a href=>. The ">" is left for tag(), which closes the tag and
        // chooses the content state.
        if (s[0] == '>') {
            c_ = in_tag(c_.element);
            return s;
        }
        // The character is left unread because it is already the first one of the value;
        // attribute_value() has to see it.
        c_ = value_start(c_, Delim::Unquoted);
        return s;
    }

    std::string_view html_comment(std::string_view s) {
        std::size_t a = s.find("-->");
        std::size_t b = s.find("--!>");
        // An unfinished comment swallows the whole piece and the state stays HtmlCmt, so the next
        // piece goes on looking for the end.
        if (a == std::string_view::npos && b == std::string_view::npos) return {};
        // HTML also ends a comment at "--!>". npos is the largest value of its type, so the
        // comparison picks the right end when just one of the two was found.
        std::size_t end = a < b ? a + 3 : b + 4;
        c_ = Context{};
        return s.substr(end);
    }

    std::string_view declaration(std::string_view s) {
        std::size_t gt = s.find('>');
        if (gt == std::string_view::npos) {
            emit(s);
            return {};
        }
        emit(s.substr(0, gt + 1));
        c_ = Context{};
        return s.substr(gt + 1);
    }

    // Finds the end of the value first and only then reads its content, as a browser does: in
    // onclick="f('" the double quote ends the value although a JavaScript string is still open.
    std::string_view attribute_value(std::string_view s) {
        std::size_t end = c_.delim == Delim::Double   ? s.find('"')
                          : c_.delim == Delim::Single ? s.find('\'')
                                                      : s.find_first_of(" \t\n\f\r>");
        std::string_view value = s.substr(0, end);
        inner(value);
        emit(value);
        // Without a closing delimiter the value goes on after an action, so c_ stays as inner()
        // left it and the next piece resumes there.
        if (end == std::string_view::npos || !error_.empty()) return {};
        c_ = in_tag(c_.element);
        // A closing quote belongs to the value and is consumed here. An unquoted value ends at a
        // blank or ">", which is left for tag().
        if (s[end] == '"' || s[end] == '\'') {
            emit(s.substr(end, 1));
            return s.substr(end + 1);
        }
        return s.substr(end);
    }

    // The end tag is looked for before the code is read, so it wins even inside a string: var s =
    // "</script>" ends the script at that point, as it does in a browser.
    std::string_view element_body(std::string_view s, std::string_view name) {
        std::size_t end = find_end_tag(s, name);
        std::string_view body = s.substr(0, end);
        inner(body);
        emit(body);
        if (end == std::string_view::npos || !error_.empty()) return {};
        emit("</");
        c_ = Context{};
        return tag_name(s.substr(end + 2), false, true);
    }

    // Follows script, style or URL text inside an attribute value or element.
    void inner(std::string_view s) {
        // js(), css() and url() each return the index where they stopped, mostly because the state
        // changed. The loop then picks the reader for the new state, for instance from css() to
        // url() at "url(" and back at its end.
        std::size_t i = 0;
        while (i < s.size() && error_.empty()) {
            if (is_js_state(c_.state)) {
                i = js(s, i);
            } else if (is_css_state(c_.state)) {
                i = c_.state == State::Url ? url(s, i) : css(s, i);
            } else {
                return;  // ordinary and srcdoc values: nothing to follow
            }
        }
    }

    std::size_t url(std::string_view s, std::size_t i) {
        std::size_t end = s.size();
        if (c_.css_url != CssUrl::None) {
            // The text may have stopped right after "url(", before it was known whether a quote
            // follows. A quote that opens the next piece still selects the quoted form.
            if (c_.url == UrlPart::Start && c_.css_url == CssUrl::Bare) {
                while (i < s.size() && is_space(s[i])) ++i;
                if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                    c_.css_url = s[i] == '"' ? CssUrl::Double : CssUrl::Single;
                    ++i;
                }
            }
            char close = c_.css_url == CssUrl::Double ? '"' : c_.css_url == CssUrl::Single ? '\'' : ')';
            end = s.find(close, i);
        }
        // Blanks do not change the part. In the srcset text "a.png 1x, " the letters give Later,
        // the comma Start, and the final blank leaves it, so a value placed there is checked as a
        // whole URL.
        for (std::size_t k = i; k < std::min(end, s.size()); ++k) {
            // In a srcset, a comma ends a candidate: what follows is the next whole URL.
            if (c_.attr == AttrKind::Srcset && c_.css_url == CssUrl::None && s[k] == ',') {
                c_.url = UrlPart::Start;
            } else if (!is_space(s[k])) {
                c_.url = UrlPart::Later;
            }
        }
        // No closing character in this piece, or a plain URL attribute, where end is the size of
        // the text: the state stays Url for what follows.
        if (end == std::string_view::npos || end >= s.size()) return s.size();
        // A fresh Context clears url and css_url, so CSS after a url(...) compares equal to CSS
        // without one. For a quoted form only the quote is consumed, and the ")" is then read as
        // ordinary CSS.
        Context next;
        next.state = State::Css;
        next.element = c_.element;
        next.attr = c_.attr;
        next.delim = c_.delim;
        c_ = next;
        return end + 1;
    }

    std::size_t css(std::string_view s, std::size_t i) {
        switch (c_.state) {
        case State::CssDqStr:
        case State::CssSqStr: {
            char q = c_.state == State::CssDqStr ? '"' : '\'';
            for (; i < s.size(); ++i) {
                if (s[i] == '\\') {
                    // Skips the escaped character, so \" does not end the string. After a final
                    // backslash i passes the end of the text, which is why s.size() is returned
                    // below and not i.
                    ++i;
                } else if (s[i] == q) {
                    c_.state = State::Css;
                    return i + 1;
                }
            }
            return s.size();
        }
        case State::CssBlockCmt: {
            std::size_t end = s.find("*/", i);
            if (end == std::string_view::npos) return s.size();
            c_.state = State::Css;
            return end + 2;
        }
        default: break;
        }
        for (; i < s.size(); ++i) {
            char ch = s[i];
            if (ch == '"' || ch == '\'') {
                c_.state = ch == '"' ? State::CssDqStr : State::CssSqStr;
                return i + 1;
            }
            if (ch == '/' && i + 1 < s.size() && s[i + 1] == '*') {
                c_.state = State::CssBlockCmt;
                return i + 2;
            }
            // The character before must not belong to a longer name: "my-url(" is some other
            // function and stays ordinary CSS.
            if ((ch == 'u' || ch == 'U') && starts_with_ci(s.substr(i), "url(") &&
                (i == 0 || !(is_js_word_char(s[i - 1]) || s[i - 1] == '-'))) {
                std::size_t k = i + 4;
                while (k < s.size() && is_space(s[k])) ++k;
                c_.state = State::Url;
                c_.url = UrlPart::Start;
                c_.css_url = CssUrl::Bare;
                if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                    c_.css_url = s[k] == '"' ? CssUrl::Double : CssUrl::Single;
                    ++k;
                }
                return k;
            }
        }
        return s.size();
    }

    std::size_t js(std::string_view s, std::size_t i) {
        switch (c_.state) {
        case State::JsDqStr:
        case State::JsSqStr:
        case State::JsTmplLit: {
            char q = c_.state == State::JsDqStr ? '"' : c_.state == State::JsSqStr ? '\'' : '`';
            for (; i < s.size(); ++i) {
                if (s[i] == '\\') {
                    ++i;
                } else if (s[i] == q) {
                    c_.state = State::Js;
                    // A finished string is an operand, so a "/" after it divides.
                    c_.slash = JsSlash::Div;
                    return i + 1;
                }
            }
            return s.size();
        }
        case State::JsRegexp: {
            // Inside [...] a "/" does not end the expression. In /[/]/ the "[" sets the flag, the
            // second "/" is passed over, "]" clears the flag and the last "/" ends the literal.
            bool in_class = false;
            for (; i < s.size(); ++i) {
                char ch = s[i];
                if (ch == '\\') {
                    ++i;
                } else if (ch == '[') {
                    in_class = true;
                } else if (ch == ']') {
                    in_class = false;
                } else if (ch == '/' && !in_class) {
                    c_.state = State::Js;
                    // Flags are then read as a word, as the g in /a/g, which leaves slash at Div
                    // too.
                    c_.slash = JsSlash::Div;
                    return i + 1;
                }
            }
            return s.size();
        }
        case State::JsLineCmt:
            for (; i < s.size(); ++i) {
                // The two byte sequences are U+2028 and U+2029 in UTF-8, which end a line in
                // JavaScript just as "\n" does.
                bool line_end = s[i] == '\n' || s[i] == '\r' ||
                                (s.substr(i, 3) == "\xE2\x80\xA8" || s.substr(i, 3) == "\xE2\x80\xA9");
                if (line_end) {
                    // slash is not touched, so a comment does not alter what a "/" after it means.
                    // The same holds for block comments.
                    c_.state = State::Js;
                    return i;
                }
            }
            return s.size();
        case State::JsBlockCmt: {
            std::size_t end = s.find("*/", i);
            if (end == std::string_view::npos) return s.size();
            c_.state = State::Js;
            return end + 2;
        }
        default: break;
        }
        // Reads code only as far as needed to know where literals and comments begin. slash
        // records whether the last token ended an operand; blanks leave it alone.
        while (i < s.size()) {
            char ch = s[i];
            if (is_space(ch)) {
                ++i;
                continue;
            }
            switch (ch) {
            case '"': c_.state = State::JsDqStr; return i + 1;
            case '\'': c_.state = State::JsSqStr; return i + 1;
            case '`': c_.state = State::JsTmplLit; return i + 1;
            case '/':
                if (i + 1 < s.size() && s[i + 1] == '/') {
                    c_.state = State::JsLineCmt;
                    return i + 2;
                }
                if (i + 1 < s.size() && s[i + 1] == '*') {
                    c_.state = State::JsBlockCmt;
                    return i + 2;
                }
                // Unknown comes from join(): if one branch ends in "x" and the other in "x =", a
                // "/" after them divides in the first case and opens a regular expression in the
                // second.
                if (c_.slash == JsSlash::Unknown) {
                    error_ = "a \"/\" here could start a division or a regular expression, depending on the branch taken before it";
                    return s.size();
                }
                if (c_.slash == JsSlash::Regexp) {
                    c_.state = State::JsRegexp;
                    return i + 1;
                }
                // This "/" divided, so an operand comes next, and another "/" would open a regular
                // expression.
                c_.slash = JsSlash::Regexp;
                ++i;
                continue;
            case ')':
            case ']': c_.slash = JsSlash::Div; ++i; continue;
            case '+':
            case '-':
                // In "i++ / 2" the "/" divides, while after a single "+" an operand is expected.
                if (i + 1 < s.size() && s[i + 1] == ch) {
                    c_.slash = JsSlash::Div;
                    i += 2;
                } else {
                    c_.slash = JsSlash::Regexp;
                    ++i;
                }
                continue;
            default: break;
            }
            if (is_js_word_char(ch)) {
                std::size_t start = i;
                while (i < s.size() && is_js_word_char(s[i])) ++i;
                std::string_view word = s.substr(start, i - start);
                // Names and numbers are operands, so Div is the rule and the keyword table the
                // exception. Whole words are compared: "return" gives Regexp, "returned" stays
                // Div.
                c_.slash = JsSlash::Div;
                for (std::string_view k : kRegexpKeywords) {
                    if (word == k) c_.slash = JsSlash::Regexp;
                }
                continue;
            }
            c_.slash = JsSlash::Regexp;
            ++i;
        }
        return s.size();
    }

    Context c_;
    // The caller's string, which has to outlive the Scanner. It is only appended to, and keeps
    // what was written before an error.
    std::string& out_;
    // Once this is set, run() and inner() stop.
    std::string error_;
};

}  // namespace

// Each field is one byte wide and gets its own byte, so different contexts have different keys.
// Inside a <script> tag, state 4 and element 1 give 4 + 256 = 260. A field added to Context needs
// a place here, or contexts that differ in it would share a key.
std::uint64_t Context::key() const {
    auto b = [](auto v) { return static_cast<std::uint64_t>(v); };
    return b(state) | b(element) << 8 | b(attr) << 16 | b(delim) << 24 | b(url) << 32 | b(slash) << 40 |
           b(css_url) << 48;
}

ScanResult scan(Context c, std::string_view text, std::string& out) { return Scanner(c, out).run(text); }

EscaperChoice escaper_for(const Context& c) {
    // The delimiter is looked at first: a browser decodes character references in onclick="..."
    // before it runs the script, so that code needs HTML escaping, while the content of <script>
    // and <style> is not decoded and is written raw.
    Wrap wrap = c.delim == Delim::Unquoted ? Wrap::Unquoted
                : c.delim != Delim::None   ? Wrap::Html
                : (c.element == Element::Script && is_js_state(c.state)) ||
                        (c.element == Element::Style && is_css_state(c.state))
                    ? Wrap::Raw
                    : Wrap::Html;
    // The escaper in this result is just the default one, so error has to be checked before it is
    // used.
    auto none = [](std::string where) { return EscaperChoice{{}, "an action " + where + " has no safe form"}; };
    switch (c.state) {
    case State::Text:
    case State::Rcdata:
    case State::Attr: return {{Content::Plain, wrap}, {}};
    // delim is still None here, so wrap would come out as Html. A value written now becomes an
    // unquoted attribute value, which is why Unquoted is given explicitly.
    case State::BeforeValue:
        switch (c.attr) {
        case AttrKind::Url:
        case AttrKind::Srcset: return {{Content::UrlStart, Wrap::Unquoted}, {}};
        case AttrKind::Js: return {{Content::JsValue, Wrap::Unquoted}, {}};
        case AttrKind::Css: return {{Content::CssValue, Wrap::Unquoted}, {}};
        case AttrKind::Srcdoc: return none("in a srcdoc attribute (a page inside an attribute)");
        default: return {{Content::Plain, Wrap::Unquoted}, {}};
        }
    // In href="{{.X}}" the value supplies the scheme and is checked as a whole URL; in
    // href="/find?q={{.X}}" it is only a component and is percent-encoded.
    case State::Url: return {{c.url == UrlPart::Start ? Content::UrlStart : Content::UrlPart, wrap}, {}};
    case State::Js: return {{Content::JsValue, wrap}, {}};
    case State::JsDqStr:
    case State::JsSqStr: return {{Content::JsString, wrap}, {}};
    case State::Css: return {{Content::CssValue, wrap}, {}};
    case State::CssDqStr:
    case State::CssSqStr: return {{Content::CssString, wrap}, {}};
    case State::JsLineCmt:
    case State::JsBlockCmt:
    case State::CssBlockCmt:
    case State::HtmlCmt:
    case State::Dead: return {{Content::Drop, wrap}, {}};
    case State::JsTmplLit: return none("inside a JavaScript template literal");
    case State::JsRegexp: return none("inside a JavaScript regular expression");
    case State::TagOpen:
    case State::TagName: return none("in a tag name");
    case State::Tag:
    case State::AttrName:
    case State::AfterName: return none("in an attribute name");
    case State::Declaration: return none("inside <!...>, <?...> or </...>");
    case State::Srcdoc: return none("in a srcdoc attribute (a page inside an attribute)");
    }
    // The switch covers every State, so this is reached only by a value outside the enumeration.
    return none("here");
}

Context after_value(Context c) {
    // Has to run first, as it can produce the Url or Js state that the next two lines adjust. For
    // href={{.X}}{{.Y}} it gives Url at Start, then Later, so the second value is encoded as a
    // piece of the URL.
    if (c.state == State::BeforeValue) c = value_start(c, Delim::Unquoted);
    if (c.state == State::Url) c.url = UrlPart::Later;
    // The value was an operand, so a "/" after it divides.
    if (c.state == State::Js) c.slash = JsSlash::Div;
    return c;
}

std::optional<Context> join(const Context& a, const Context& b) {
    // A branch that ended in {{break}} or {{continue}} never reaches the join, so the other one
    // decides alone. If both are Dead, the result is Dead.
    if (a.state == State::Dead) return b;
    if (b.state == State::Dead) return a;
    if (a == b) return a;
    Context x = a;
    Context y = b;
    // Both copies are changed alike, so the comparison below fails only on other differences.
    // Later makes the next value a percent-encoded component, which cannot supply a scheme.
    if (x.state == State::Url && y.state == State::Url) x.url = y.url = UrlPart::Later;
    // Unknown is harmless until a "/" turns up; js() then reports an error.
    if (x.slash != y.slash) x.slash = y.slash = JsSlash::Unknown;
    if (x == y) return x;
    // <option {{if .Selected}}selected{{end}}>: one branch stops inside an attribute
    // name, the other between attributes. Both read blanks, ">" and further attributes
    // alike, and no value may stand in either, so they merge into "inside the tag". A
    // tag name that may still go on (<input{{if .X}} checked{{end}}>) keeps the merge in
    // the tag-name state, which refuses a continuation of the name.
    auto in_tag_state = [](State s) {
        return s == State::Tag || s == State::AttrName || s == State::AfterName || s == State::TagName;
    };
    // The element has to agree because it decides how the content after the ">" is read: a merged
    // <script> and <div> could not be followed.
    if (in_tag_state(x.state) && in_tag_state(y.state) && x.element == y.element) {
        if (x.state == State::TagName || y.state == State::TagName) return Context{State::TagName, x.element};
        return in_tag(x.element);
    }
    // No single context fits both ends, for example when one branch stops in HTML text and the
    // other inside an attribute value.
    return std::nullopt;
}

std::string describe(const Context& c) {
    std::string s;
    switch (c.state) {
    case State::Text: s = "HTML text"; break;
    case State::Rcdata: s = "the text of <" + std::string(element_name(c.element)) + ">"; break;
    case State::TagOpen:
    case State::TagName: s = "a tag name"; break;
    case State::Tag: s = "a tag"; break;
    case State::AttrName:
    case State::AfterName: s = "an attribute name"; break;
    case State::BeforeValue: s = "the start of an attribute value"; break;
    case State::Attr: s = "an attribute value"; break;
    case State::Url: s = c.url == UrlPart::Start ? "the start of a URL" : "a URL"; break;
    case State::Js: s = "JavaScript"; break;
    case State::JsDqStr:
    case State::JsSqStr: s = "a JavaScript string"; break;
    case State::JsTmplLit: s = "a JavaScript template literal"; break;
    case State::JsRegexp: s = "a JavaScript regular expression"; break;
    case State::JsLineCmt:
    case State::JsBlockCmt: s = "a JavaScript comment"; break;
    case State::Css: s = "CSS"; break;
    case State::CssDqStr:
    case State::CssSqStr: s = "a CSS string"; break;
    case State::CssBlockCmt: s = "a CSS comment"; break;
    case State::HtmlCmt: s = "an HTML comment"; break;
    case State::Declaration: s = "a <!...> declaration"; break;
    case State::Srcdoc: s = "a srcdoc attribute"; break;
    case State::Dead: s = "unreachable text"; break;
    }
    // The suffix tells the same language apart by place: "JavaScript in an attribute value" or
    // "JavaScript in <script>". Attr is left out because its words already name an attribute
    // value.
    if (c.delim != Delim::None && c.state != State::Attr) {
        s += " in an attribute value";
    } else if (c.delim == Delim::None && c.element == Element::Script && is_js_state(c.state)) {
        s += " in <script>";
    } else if (c.delim == Delim::None && c.element == Element::Style && is_css_state(c.state)) {
        s += " in <style>";
    }
    return s;
}

}  // namespace tmpl::detail
