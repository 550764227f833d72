// Where in an HTML page a point of a template stands (text, tag, attribute value, URL,
// script, style, comment ...), how literal template text moves that point, and how a
// value written there must be escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tmpl::detail {

enum class State : std::uint8_t {
    Text,         // HTML text
    Rcdata,       // content of title, textarea and other elements that hold only text
    TagOpen,      // after a "<" that ends the literal text: a tag name may follow
    TagName,      // inside a tag name
    Tag,          // inside a tag, between attributes
    AttrName,     // inside an attribute name
    AfterName,    // after an attribute name, before "=" or the next attribute
    BeforeValue,  // after "=", before the value
    Attr,         // inside the value of an ordinary attribute
    Url,          // inside a URL (URL attribute value, or CSS url(...))
    Js,           // JavaScript code
    JsDqStr,      // inside "..." in JavaScript
    JsSqStr,      // inside '...' in JavaScript
    JsTmplLit,    // inside `...` in JavaScript
    JsRegexp,     // inside a /regular expression/ literal
    JsLineCmt,    // inside a // comment
    JsBlockCmt,   // inside a /* comment */ in JavaScript
    Css,          // CSS code
    CssDqStr,     // inside "..." in CSS
    CssSqStr,     // inside '...' in CSS
    CssBlockCmt,  // inside a /* comment */ in CSS
    HtmlCmt,      // inside <!-- ... -->
    Declaration,  // inside <!DOCTYPE ...>, <?...>, </ ...>: up to the next ">"
    Srcdoc,       // inside a srcdoc attribute value: HTML inside HTML, no safe form
    Dead,         // after {{break}} or {{continue}}: nothing that follows runs
};

// The element whose content follows a start tag: it decides how the content is read.
enum class Element : std::uint8_t { None, Script, Style, Title, Textarea, Xmp, Iframe, Noembed, Noframes };

// Srcset: a list of URLs, each with an optional width or density, separated by commas;
// each URL of the list is checked and normalised as a whole one.
enum class AttrKind : std::uint8_t { None, Plain, Url, Srcset, Js, Css, Srcdoc };

// How an attribute value is delimited; None outside attribute values.
enum class Delim : std::uint8_t { None, Double, Single, Unquoted };

// Inside a URL: nothing written yet (a value here may pick the scheme) or later.
enum class UrlPart : std::uint8_t { Start, Later };

// Whether a "/" in JavaScript code starts a regular expression or divides.
enum class JsSlash : std::uint8_t { Regexp, Div, Unknown };

// In CSS: which url(...) form we are in, if any.
enum class CssUrl : std::uint8_t { None, Double, Single, Bare };

struct Context {
    State state = State::Text;
    Element element = Element::None;
    AttrKind attr = AttrKind::None;
    Delim delim = Delim::None;
    UrlPart url = UrlPart::Start;
    JsSlash slash = JsSlash::Regexp;
    CssUrl css_url = CssUrl::None;

    bool operator==(const Context&) const = default;
    // A compact key for maps of contexts.
    std::uint64_t key() const;
};

// How a value is turned into safe text for its context...
enum class Content : std::uint8_t {
    Drop,       // inside a comment: nothing is written
    Plain,      // HTML text or attribute value
    UrlStart,   // a whole URL: the scheme is checked, then it is normalised
    UrlPart,    // a piece inside a URL: percent-encoded as a component
    JsValue,    // a JavaScript literal (quoted text, number, JSON)
    JsString,   // inside a JavaScript string literal
    CssValue,   // a CSS token or "blocked"
    CssString,  // inside a CSS string
};

// ...and how that text is then escaped for the HTML around it.
enum class Wrap : std::uint8_t {
    Raw,       // inside <script> or <style>: the content escaping suffices
    Html,      // HTML text, RCDATA, quoted attribute values
    Unquoted,  // unquoted attribute values
};

struct Escaper {
    Content content = Content::Plain;
    Wrap wrap = Wrap::Html;
};

struct ScanResult {
    Context context;
    std::string error;         // set when the text cannot be followed (the caller adds file:line)
    std::size_t error_at = 0;  // offset in the text near which it went wrong
};

// Follows literal template text from context c. Appends to out the text that reaches
// the page (HTML comments are left out) and returns the context at the end.
ScanResult scan(Context c, std::string_view text, std::string& out);

// How a value written at context c is escaped, or an error when no safe form exists.
struct EscaperChoice {
    Escaper escaper;
    std::string error;
};
EscaperChoice escaper_for(const Context& c);

// The context after a value has been written at c.
Context after_value(Context c);

// The context after two branches that end in a and b, when one exists: contexts that
// differ only in the URL part or in the meaning of "/" are merged to the safer one.
std::optional<Context> join(const Context& a, const Context& b);

// Words for error messages ("HTML text", "a quoted attribute value", ...).
std::string describe(const Context& c);

}  // namespace tmpl::detail
