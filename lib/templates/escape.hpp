// Writing a value into the page, escaped for the context the analysis chose.
#pragma once

#include <string>
#include <string_view>

#include "templates/context.hpp"
#include "templates/value.hpp"

namespace tmpl::detail {

// Working buffers reused from one write to the next.
struct Scratch {
    std::string text;
    std::string content;
};

// Appends v to out, escaped by e.
void write_value(std::string& out, const Value& v, Escaper e, Scratch& scratch);

// The pieces, for tests and for each other.
void escape_html(std::string& out, std::string_view s, Wrap wrap);
bool url_scheme_allowed(std::string_view url);
void normalize_url(std::string& out, std::string_view url);
void encode_url_component(std::string& out, std::string_view s);
void escape_js_string(std::string& out, std::string_view s);
void append_json(std::string& out, const Value& v);
bool css_value_safe(std::string_view s);
void escape_css_string(std::string& out, std::string_view s);

}  // namespace tmpl::detail
