// Contextual escaping against classic cross-site scripting vectors: every value is
// escaped for the place in the page where it lands.
#include <gtest/gtest.h>

#include "reflect/record.hpp"
#include "render.hpp"

namespace brands {

// Sample record for the row script_records_as_json, which builds two of them by listing the values
// in field order, such as {"Honda", "honda.png", 12}. Moving a field breaks those initialisers or
// silently swaps the two strings.
struct BrandInfo {
    std::string Name;
    std::string Logo;
    // Written as a bare number in the expected JSON, sign included: 12 and -1, without quotes.
    std::int64_t Count = 0;
};
// Keep this list in step with the struct and with script_records_as_json, whose expected text
// spells the keys as Name, Logo, Count in this order. A renamed or reordered field needs that text
// changed too.
TARVO_RECORD(BrandInfo, Name, Logo, Count)

}  // namespace brands

namespace tmpl {
namespace {

// One table row: a template, the value put into it and the exact page expected. Rows are
// brace-initialised without field names, so the order name, text, x, want is part of the table's
// format, and a new field belongs at the end unless every row is edited.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // ASCII letters, digits and underscores; GoogleTest refuses to run a suite with an empty,
    // repeated or otherwise spelled name.
    const char* name;
    // Template source. One string may define several templates: template_per_context defines "v"
    // and then calls it from text, from an href and from a script, expecting three different
    // escapings of the same value.
    std::string text;
    Value x;  // the data's .X
    // The whole page, compared byte for byte. The template's own markup must therefore appear here
    // unchanged, and only the inserted part differs by context.
    std::string want;
};

// Builds the root map that a row's template sees. T is true so that rows with {{if .T}} take the
// first branch. A is a harmless URL start for second_value_is_a_component: "/base" fills the
// beginning of the href, so the X after it is encoded as a later part, giving
// /basejavascript%3Aalert%281%29. There must be no key Missing, since script_numbers_bools_nil
// expects that lookup to print null.
Value data_with(const Value& x) {
    return Value::map({{"X", x}, {"T", Value::boolean(true)}, {"A", Value::text("/base")}});
}

// Holds no state of its own; it exists to give the test body access to its row through GetParam(),
// so rows cannot influence one another.
class Escaping : public ::testing::TestWithParam<Case> {};

// Runs once per row of kCases, so a new vector needs a new row and no new code.
TEST_P(Escaping, EscapesForTheContext) {
    // A reference is enough here, as GoogleTest keeps the parameter alive for as long as the test
    // runs.
    const Case& c = GetParam();
    // Plain testing is the helpers' namespace here, which is why GoogleTest's own is written
    // ::testing with leading colons. Dropping those colons inside tmpl would look the name up in
    // the wrong place.
    testing::Rendered r = testing::render(c.text, data_with(c.x));
    // EXPECT rather than ASSERT lets the test go on, so a row that fails reports both the error
    // text and the page that was produced.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, c.want);
}

// Keeps the rows short. It takes a C string, so the text must not contain a NUL: everything after
// it would be lost. That is why text_quotes_amp_nul builds its value from a std::string with the
// explicit length 6, counting a, &, the two quotes, the NUL and b.
Value T(const char* s) { return Value::text(s); }

// Some rows need a closer look. In branch_merge_makes_url_later one branch leaves the URL empty
// and the other is already in a query; the empty one runs, yet X is expected encoded as a
// component (%3A for the colon), because the context after the merge must suit both branches. In
// script_numbers_bools_nil, -3 gets a blank before it, so a minus in the template could not join
// it into "--". In script_line_separators the literal is split after \xA8, since the following b
// would otherwise be read as another hex digit.
const std::vector<Case> kCases{
    // HTML text and RCDATA
    {"text_tags", "<p>{{.X}}</p>", T("<script>alert(1)</script>"), "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"},
    {"text_quotes_amp_nul", "<p>{{.X}}</p>", Value::text(std::string("a&\"'\0b", 6)), "<p>a&amp;&#34;&#39;&#xFFFD;b</p>"},
    {"thai_unchanged", "<p title=\"{{.X}}\">{{.X}}</p>", T("ฮอนด้า เวฟ"), "<p title=\"ฮอนด้า เวฟ\">ฮอนด้า เวฟ</p>"},
    {"title_end_tag", "<title>{{.X}}</title>", T("</title><script>alert(1)</script>"),
     "<title>&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;</title>"},
    {"textarea_end_tag", "<textarea>{{.X}}</textarea>", T("</textarea><img src=x onerror=alert(1)>"),
     "<textarea>&lt;/textarea&gt;&lt;img src=x onerror=alert(1)&gt;</textarea>"},
    {"markup_in_title_is_text", "<title><b>{{.X}}</b></title>", T("<i>"), "<title><b>&lt;i&gt;</b></title>"},
    // attribute break-outs
    {"double_quoted_attr", "<a title=\"{{.X}}\">", T("\" onmouseover=\"alert(1)"),
     "<a title=\"&#34; onmouseover=&#34;alert(1)\">"},
    {"single_quoted_attr", "<a title='{{.X}}'>", T("' onclick='alert(1)"), "<a title='&#39; onclick=&#39;alert(1)'>"},
    {"unquoted_attr", "<a title={{.X}}>", T("x onclick=alert(1)>"), "<a title=x&#32;onclick&#61;alert(1)&gt;>"},
    {"unquoted_attr_after_text", "<input value=v{{.X}}>", T("\tautofocus"), "<input value=v&#9;autofocus>"},
    {"attr_after_attr", "<div class=\"c\" data-tech=\"{{.X}}\">", T("\"><script>"), "<div class=\"c\" data-tech=\"&#34;&gt;&lt;script&gt;\">"},
    {"boolean_attributes_in_branches",
     "<option value=\"{{.X}}\" {{if .T}}selected{{end}}>{{.X}}</option><input{{if .T}} checked{{end}} {{if .X}}disabled{{end}} title=\"{{.X}}\">",
     T("\"a"), "<option value=\"&#34;a\" selected>&#34;a</option><input checked disabled title=\"&#34;a\">"},
    // URLs: scheme filter at the start
    {"javascript_href", "<a href=\"{{.X}}\">", T("javascript:alert(1)"), "<a href=\"#blocked\">"},
    {"javascript_mixed_case", "<a href='{{.X}}'>", T("JaVaScRiPt:alert(1)"), "<a href='#blocked'>"},
    {"javascript_leading_blank", "<a href=\"{{.X}}\">", T(" javascript:alert(1)"), "<a href=\"#blocked\">"},
    {"data_img_src", "<img src=\"{{.X}}\">", T("data:text/html;base64,PHNjcmlwdD4="), "<img src=\"#blocked\">"},
    {"vbscript_action", "<form action=\"{{.X}}\">", T("vbscript:msgbox(1)"), "<form action=\"#blocked\">"},
    {"unquoted_href", "<a href={{.X}}>", T("javascript:alert(1)"), "<a href=#blocked>"},
    {"https_normalized", "<a href=\"{{.X}}\">", T("https://example.com/a b?q=1&r=<x>\"y"),
     "<a href=\"https://example.com/a%20b?q=1&amp;r=%3Cx%3E%22y\">"},
    {"mailto_passes", "<a href=\"{{.X}}\">", T("mailto:sales@example.com"), "<a href=\"mailto:sales@example.com\">"},
    {"relative_with_colon_later", "<a href=\"{{.X}}\">", T("/p/a:b?t=1:2"), "<a href=\"/p/a:b?t=1:2\">"},
    {"already_encoded_kept", "<a href=\"{{.X}}\">", T("/a%20b%zz"), "<a href=\"/a%20b%25zz\">"},
    {"thai_url_encoded", "<a href=\"{{.X}}\">", T("/ค"), "<a href=\"/%E0%B8%84\">"},
    {"leading_blank_in_template_text", "<a href=\" {{.X}}\">", T("javascript:alert(1)"), "<a href=\" #blocked\">"},
    {"data_src_is_url", "<img data-src=\"{{.X}}\">", T("javascript:alert(1)"), "<img data-src=\"#blocked\">"},
    {"namespaced_href", "<svg><a xlink:href=\"{{.X}}\"></a></svg>", T("javascript:alert(1)"),
     "<svg><a xlink:href=\"#blocked\"></a></svg>"},
    // URLs: later parts are components
    {"query_component", "<a href=\"/search?q={{.X}}\">", T("a&b=c d/é"), "<a href=\"/search?q=a%26b%3Dc%20d%2F%C3%A9\">"},
    {"path_component", "<img src=\"/images/{{.X}}\">", T("../x.jpg\"onerror=\"alert(1)"),
     "<img src=\"/images/..%2Fx.jpg%22onerror%3D%22alert%281%29\">"},
    {"second_value_is_a_component", "<a href=\"{{.A}}{{.X}}\">", T("javascript:alert(1)"),
     "<a href=\"/basejavascript%3Aalert%281%29\">"},
    {"branch_merge_makes_url_later", "<a href=\"{{if .T}}{{else}}/x?{{end}}{{.X}}\">", T("javascript:alert(1)"),
     "<a href=\"javascript%3Aalert%281%29\">"},
    {"srcset_each_candidate_is_a_whole_url", "<img srcset=\"{{.X}} 480w, {{.X}} 960w\">", T("/images/a b.webp"),
     "<img srcset=\"/images/a%20b.webp 480w, /images/a%20b.webp 960w\">"},
    {"srcset_later_candidate_checked", "<img srcset=\"/a.webp 1x,{{.X}} 2x\">", T("javascript:alert(1)"),
     "<img srcset=\"/a.webp 1x,#blocked 2x\">"},
    {"srcset_piece_is_a_component", "<source srcset=\"/images/{{.X}} 480w\">", T("a/b c.webp, evil.webp"),
     "<source srcset=\"/images/a%2Fb%20c.webp%2C%20evil.webp 480w\">"},
    {"data_srcset_too", "<img data-srcset=\"{{.X}} 2x\">", T("javascript:alert(1)"), "<img data-srcset=\"#blocked 2x\">"},
    // JavaScript in <script>
    {"script_closing_tag", "<script>var s = {{.X}};</script>", T("</script><script>alert(1)</script>"),
     "<script>var s = \"\\u003c\\/script\\u003e\\u003cscript\\u003ealert(1)\\u003c\\/script\\u003e\";</script>"},
    {"script_html_comment", "<script>var s = {{.X}};</script>", T("<!--<script>"),
     "<script>var s = \"\\u003c!--\\u003cscript\\u003e\";</script>"},
    {"script_line_separators", "<script>var s = {{.X}};</script>", T("a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\n"),
     "<script>var s = \"a\\u2028b\\u2029c\\n\";</script>"},
    {"script_quotes_and_backslash", "<script>var s = {{.X}};</script>", T("\"'`\\${x}"),
     "<script>var s = \"\\u0022\\u0027\\u0060\\\\\\u0024{x}\";</script>"},
    {"script_thai_unchanged", "<script>var s = {{.X}};</script>", T("ฮอนด้า"), "<script>var s = \"ฮอนด้า\";</script>"},
    {"script_numbers_bools_nil", "<script>f({{.X}}, {{.T}}, {{.Missing}}, {{1.5}});</script>", Value::integer(-3),
     "<script>f( -3, true, null, 1.5);</script>"},
    {"script_records_as_json", "<script>const brands = {{.X}};</script>",
     to_value(std::vector<brands::BrandInfo>{{"Honda", "honda.png", 12}, {"</script>", "x\"y", -1}}),
     "<script>const brands = [{\"Name\":\"Honda\",\"Logo\":\"honda.png\",\"Count\":12},"
     "{\"Name\":\"\\u003c\\/script\\u003e\",\"Logo\":\"x\\u0022y\",\"Count\":-1}];</script>"},
    {"script_map_as_json", "<script>var m = {{.X}};</script>",
     Value::map({{"b", Value::list({Value::decimal(0.5), Value()})}, {"a<", Value::text("x")}}),
     "<script>var m = {\"a\\u003c\":\"x\",\"b\":[0.5,null]};</script>"},
    {"script_string_literal", "<script>var s = \"{{.X}}\";</script>", T("\";alert(1);//"),
     "<script>var s = \"\\u0022;alert(1);\\/\\/\";</script>"},
    {"script_single_quoted_literal", "<script>var s = '{{.X}}';</script>", T("'+alert(1)+'"),
     "<script>var s = '\\u0027+alert(1)+\\u0027';</script>"},
    {"script_after_regexp_with_quote", "<script>var r = /\"/; var x = {{.X}};</script>", T("alert(1)"),
     "<script>var r = /\"/; var x = \"alert(1)\";</script>"},
    {"script_after_division", "<script>var a = b / 2; var s = \"{{.X}}\";</script>", T("\""),
     "<script>var a = b / 2; var s = \"\\u0022\";</script>"},
    {"script_comment_drops_value", "<script>// {{.X}}\nvar a = 1; /* {{.X}} */</script>", T("\nalert(1)"),
     "<script>// \nvar a = 1; /*  */</script>"},
    {"uppercase_script_tag", "<SCRIPT type=\"module\">let v = {{.X}};</SCRIPT><p>{{.X}}</p>", T("<b>"),
     "<SCRIPT type=\"module\">let v = \"\\u003cb\\u003e\";</SCRIPT><p>&lt;b&gt;</p>"},
    // event handlers
    {"onclick_value", "<button onclick=\"go({{.X}})\">", T("\");alert(1);//"),
     "<button onclick=\"go(&#34;\\u0022);alert(1);\\/\\/&#34;)\">"},
    {"onclick_in_string", "<a onclick=\"f('{{.X}}')\">", T("');alert(1);//"),
     "<a onclick=\"f('\\u0027);alert(1);\\/\\/')\">"},
    {"unquoted_onerror", "<img src=x onerror={{.X}}>", T("alert(1) x"),
     "<img src=x onerror=&#34;alert(1)&#32;x&#34;>"},
    // CSS
    {"style_expression", "<style>p { color: {{.X}}; }</style>", T("expression(alert(1))"), "<style>p { color: blocked; }</style>"},
    {"style_breakout", "<style>p { color: {{.X}}; }</style>", T("red;background:url(javascript:alert(1))"),
     "<style>p { color: blocked; }</style>"},
    {"style_end_tag", "<style>p { color: {{.X}}; }</style>", T("</style><script>alert(1)</script>"),
     "<style>p { color: blocked; }</style>"},
    {"style_safe_tokens", "<style>p { margin: {{.X}}; }</style>", T("10px -1.5em 50%"), "<style>p { margin: 10px -1.5em 50%; }</style>"},
    {"style_attr_colour", "<div style=\"color: {{.X}}\">", T("#fF0a"), "<div style=\"color: #fF0a\">"},
    {"style_attr_font_list", "<div style=\"font-family: {{.X}}\">", T("Sarabun, sans-serif"),
     "<div style=\"font-family: Sarabun, sans-serif\">"},
    {"style_attr_behavior", "<div style=\"width: {{.X}}\">", T("1px;behavior:url(x.htc)"), "<div style=\"width: blocked\">"},
    {"style_attr_bare_expression", "<div style=\"width: {{.X}}\">", T("expression"), "<div style=\"width: blocked\">"},
    {"style_attr_quote_breakout", "<div style=\"color: {{.X}}\">", T("red\" onclick=\"alert(1)"), "<div style=\"color: blocked\">"},
    {"style_number", "<div style=\"opacity: {{.X}}\">", Value::decimal(0.5), "<div style=\"opacity: 0.5\">"},
    {"css_url_scheme", "<div style=\"background: url({{.X}})\">", T("javascript:alert(1)"),
     "<div style=\"background: url(#blocked)\">"},
    {"css_url_normalized", "<style>a { background: url('{{.X}}') }</style>", T("/i/a b').png"),
     "<style>a { background: url('/i/a%20b%27%29.png') }</style>"},
    {"css_url_component", "<style>a { background: url(\"/i/{{.X}}\") }</style>", T("x\") } body { color:red"),
     "<style>a { background: url(\"/i/x%22%29%20%7D%20body%20%7B%20color%3Ared\") }</style>"},
    {"css_string", "<style>p::before { content: \"{{.X}}\" }</style>", T("\"}</style>ก"),
     "<style>p::before { content: \"\\22 \\7D \\3C \\2F style\\3E ก\" }</style>"},
    {"css_comment_drops_value", "<style>/* {{.X}} */ p {}</style>", T("*/ body { x }"), "<style>/*  */ p {}</style>"},
    // comments
    {"html_comment_dropped", "<p>a<!-- {{.X}} secret -->b</p><!---->c<!-->d", T("<x>"), "<p>ab</p>cd"},
    {"multiline_comment_dropped", "<p>a<!-- one\n{{if .T}}{{.X}}{{end}}\ntwo --!>b</p>", T("x"), "<p>ab</p>"},
    {"doctype_kept", "<!DOCTYPE html><p>{{.X}}</p>", T("&"), "<!DOCTYPE html><p>&amp;</p>"},
    // a template called from several contexts is escaped for each
    {"template_per_context",
     "{{define \"v\"}}{{.}}{{end}}<p>{{template \"v\" .X}}</p><a href=\"{{template \"v\" .X}}\">"
     "<script>var a = {{template \"v\" .X}};</script>",
     T("javascript:x<"), "<p>javascript:x&lt;</p><a href=\"#blocked\"><script>var a = \"javascript:x\\u003c\";</script>"},
    {"template_opens_an_attribute", "{{define \"open\"}}<a href=\"{{end}}{{template \"open\"}}{{.X}}\">", T("javascript:1"),
     "<a href=\"#blocked\">"},
    // lists and records outside scripts are written as their text forms, escaped
    {"list_in_text", "<p>{{.X}}</p>", Value::list({Value::text("<a>"), Value::integer(2)}), "<p>[&lt;a&gt; 2]</p>"},
};

// Must stand after kCases: both are initialised at start-up in the order written here, and
// ValuesIn copies the rows at that moment, so an earlier position would read a vector not yet
// built. The lambda replaces the default numeric suffix by the row's name, giving for example
// Cases/Escaping.EscapesForTheContext/text_tags, which can be used as a filter to run one row.
INSTANTIATE_TEST_SUITE_P(Cases, Escaping, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tmpl
