// Request helpers: reuse, cookies and query parameters.
#include "http/request.hpp"

#include "http/url.hpp"

namespace http {

namespace {

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

void Request::reset() {
    method.clear();
    target.clear();
    path.clear();
    raw_path.clear();
    query.clear();
    version = 11;
    headers.clear();
    body = nullptr;
}

std::optional<std::string> Request::cookie(std::string_view name) const {
    // A client may split its cookies over several Cookie fields; the first pair of that
    // name wins, which is the one with the most specific path in browsers' order.
    for (const auto& [field, value] : headers.fields()) {
        if (!iequals(field, "Cookie")) continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            std::size_t semi = rest.find(';');
            std::string_view pair = trim_blanks(rest.substr(0, semi));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
            std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos || trim_blanks(pair.substr(0, eq)) != name) continue;
            std::string_view v = trim_blanks(pair.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Request::query_value(std::string_view name) const {
    for (auto& [key, value] : parse_query(query)) {
        if (key == name) return std::move(value);
    }
    return std::nullopt;
}

}  // namespace http
