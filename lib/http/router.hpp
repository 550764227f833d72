// The route table: exact and prefix patterns on the decoded path, each with the methods it
// takes and its endpoint; the longest pattern wins (an exact one over a prefix of the same
// length); unclean paths and prefix roots without their slash are redirected.
//
//   r.get("/healthz", healthz, Run::Inline);
//   r.post("/api/save", save_endpoint);
//   r.prefix("/assets/", files, Run::Inline);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/endpoint.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace http {

// Where a handler runs. Inline handlers run on the I/O threads and must never block
// (static files); all others run on the worker pool and may query, read bodies, sleep.
enum class Run { OnWorker, Inline };

class Router {
public:
    // Routes of one path: which methods they take. The label names the route in the
    // metrics; empty: the pattern itself (several patterns of one page share a label).
    void get(std::string pattern, Endpoint endpoint, Run run = Run::OnWorker, std::string label = {});
    void post(std::string pattern, Endpoint endpoint, Run run = Run::OnWorker, std::string label = {});
    void any(std::string pattern, Endpoint endpoint, Run run = Run::OnWorker, std::string label = {});
    // Every path that begins with the pattern, any method.
    void prefix(std::string pattern, Endpoint endpoint, Run run = Run::OnWorker, std::string label = {});

    struct Route {
        std::string pattern;
        bool is_prefix;
        Method method;
        Endpoint endpoint;
        Run run;
        std::string label;
    };

    struct Decision {
        int redirect_status = 0;   // 301 when the request must go elsewhere
        std::string location;      // target of the redirect
        const Route* route = nullptr;
        // Which route answered: its place in labels(); kNoRoute for a redirect or none.
        std::size_t label = kNoRoute;
    };
    static constexpr std::size_t kNoRoute = static_cast<std::size_t>(-1);
    // What to do with a request whose path has been decoded. No route and no redirect
    // means no route matched (only when "/" is not registered).
    Decision route(const Request& request) const;
    // The routes' labels, each once, in the order they were first registered.
    const std::vector<std::string>& labels() const { return labels_; }

    // A header field that every answer carries (security policies), redirects and errors
    // included. A field of that name that the handler set itself either replaces it, or is
    // sent beside it: several Content-Security-Policy fields are each enforced, so a
    // handler's policy adds to the site's.
    enum class OwnField { replaces, adds };
    void add_to_every_answer(std::string_view name, std::string_view value, OwnField own = OwnField::replaces);
    // Those fields in wire form ("Name: value\r\n" each), empty when none: those a
    // handler's own field replaces, and those sent whatever the handler set.
    const std::string& replaceable_fields() const { return replaceable_fields_; }
    const std::string& added_fields() const { return added_fields_; }

private:
    void add(std::string pattern, bool is_prefix, Method method, Endpoint endpoint, Run run, std::string label);

    std::vector<Route> routes_;
    std::vector<std::size_t> label_of_;  // routes_[i]'s place in labels_
    std::vector<std::string> labels_;
    std::string replaceable_fields_;
    std::string added_fields_;
};

}  // namespace http
