#include "http/router.hpp"

#include "http/url.hpp"

namespace http {

void Router::exact(std::string pattern, Handler handler, Run run) {
    routes_.push_back({std::move(pattern), false, std::move(handler), run});
}

void Router::prefix(std::string pattern, Handler handler, Run run) {
    routes_.push_back({std::move(pattern), true, std::move(handler), run});
}

void Router::add_to_every_answer(std::string_view name, std::string_view value, OwnField own) {
    std::string& fields = own == OwnField::replaces ? replaceable_fields_ : added_fields_;
    fields.append(name).append(": ").append(value).append("\r\n");
}

namespace {

std::string with_query(std::string location, const Request& request) {
    if (!request.query.empty()) {
        location.push_back('?');
        location += request.query;
    }
    return location;
}

}  // namespace

Router::Decision Router::route(const Request& request) const {
    Decision d;
    const std::string& path = request.path;

    if (!is_clean_path(path)) {
        d.redirect_status = 301;
        d.location = with_query(encode_path(clean_path(path)), request);
        return d;
    }

    const Route* best = nullptr;
    bool exact_hit = false;
    for (const Route& r : routes_) {
        bool matches = r.is_prefix ? path.starts_with(r.pattern) : path == r.pattern;
        if (!r.is_prefix && path == r.pattern) exact_hit = true;
        if (matches && (!best || r.pattern.size() > best->pattern.size())) best = &r;
    }

    // A prefix route's root without its slash ("/assets") goes to the root with it,
    // unless the path is a route of its own.
    if (!exact_hit && !path.empty()) {
        for (const Route& r : routes_) {
            if (r.is_prefix && r.pattern.size() == path.size() + 1 && r.pattern.back() == '/' &&
                r.pattern.starts_with(path)) {
                d.redirect_status = 301;
                d.location = with_query(encode_path(r.pattern), request);
                return d;
            }
        }
    }

    if (best) {
        d.handler = &best->handler;
        d.run = best->run;
        d.route = static_cast<std::size_t>(best - routes_.data());
    }
    return d;
}

std::vector<std::string> Router::patterns() const {
    std::vector<std::string> out;
    for (const Route& r : routes_) out.push_back(r.pattern);
    return out;
}

}  // namespace http
