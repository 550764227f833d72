/*
 * Builds the route table and picks the route for a decoded request path. Registration fills
 * routes_ and label_of_ in step, one entry each per route, while labels_ holds each distinct label
 * once. A lookup first redirects unclean paths, then scans all routes, so registration order
 * matters only between equal candidates. Decisions point into routes_, so routes must all be added
 * before the first lookup: a later one may move the storage.
 */
#include "http/router.hpp"

#include "http/url.hpp"

namespace http {

void Router::add(std::string pattern, bool is_prefix, Method method, Endpoint endpoint, Run run, std::string label) {
    if (label.empty()) label = pattern;
    std::size_t place = 0;
    while (place < labels_.size() && labels_[place] != label) ++place;
    if (place == labels_.size()) labels_.push_back(label);
    // Pushed together with the route below, so both vectors share an index; routes with the same
    // label get the same place.
    label_of_.push_back(place);
    routes_.push_back({std::move(pattern), is_prefix, method, std::move(endpoint), run, std::move(label)});
}

void Router::get(std::string pattern, Endpoint endpoint, Run run, std::string label) {
    add(std::move(pattern), false, Method::get, std::move(endpoint), run, std::move(label));
}
void Router::post(std::string pattern, Endpoint endpoint, Run run, std::string label) {
    add(std::move(pattern), false, Method::post, std::move(endpoint), run, std::move(label));
}
void Router::any(std::string pattern, Endpoint endpoint, Run run, std::string label) {
    add(std::move(pattern), false, Method::any, std::move(endpoint), run, std::move(label));
}
void Router::prefix(std::string pattern, Endpoint endpoint, Run run, std::string label) {
    add(std::move(pattern), true, Method::any, std::move(endpoint), run, std::move(label));
}

void Router::add_to_every_answer(std::string_view name, std::string_view value, OwnField own) {
    std::string& fields = own == OwnField::replaces ? replaceable_fields_ : added_fields_;
    fields.append(name).append(": ").append(value).append("\r\n");
}

namespace {

// The query is still raw, so it is appended without encoding it again.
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
        // Tracked apart from best, since a prefix such as "/" may match too.
        if (!r.is_prefix && path == r.pattern) exact_hit = true;
        // The longest pattern wins; of two as long, the exact one.
        if (matches && (!best || r.pattern.size() > best->pattern.size() ||
                        (r.pattern.size() == best->pattern.size() && best->is_prefix && !r.is_prefix))) {
            best = &r;
        }
    }

    // A prefix route's root without its slash ("/assets") goes to the root with it,
    // unless the path is a route of its own.
    if (!exact_hit && !path.empty()) {
        for (const Route& r : routes_) {
            // For "/assets" (7 characters) this finds the prefix "/assets/" (8), even when "/"
            // already matched above.
            if (r.is_prefix && r.pattern.size() == path.size() + 1 && r.pattern.back() == '/' &&
                r.pattern.starts_with(path)) {
                d.redirect_status = 301;
                d.location = with_query(encode_path(r.pattern), request);
                return d;
            }
        }
    }

    if (best) {
        d.route = best;
        // best points into routes_, so the pointer difference is the route's index.
        d.label = label_of_[static_cast<std::size_t>(best - routes_.data())];
    }
    return d;
}

}  // namespace http
