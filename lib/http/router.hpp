// The route table: exact and prefix patterns on the decoded path, longest pattern wins;
// unclean paths and prefix roots without their slash are redirected.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.hpp"
#include "http/response.hpp"

namespace http {

using Handler = std::function<void(Request&, Response&)>;

// Where a handler runs. Inline handlers run on the I/O threads and must never block
// (static files); all others run on the worker pool and may query, read bodies, sleep.
enum class Run { OnWorker, Inline };

class Router {
public:
    void exact(std::string pattern, Handler handler, Run run = Run::OnWorker);
    void prefix(std::string pattern, Handler handler, Run run = Run::OnWorker);

    struct Decision {
        int redirect_status = 0;   // 301 when the request must go elsewhere
        std::string location;      // target of the redirect
        const Handler* handler = nullptr;
        Run run = Run::OnWorker;
        // Which route answered: its place in patterns(); kNoRoute for a redirect or none.
        std::size_t route = kNoRoute;
    };
    static constexpr std::size_t kNoRoute = static_cast<std::size_t>(-1);
    // What to do with a request whose path has been decoded. No handler and no
    // redirect means no route matched (only when "/" is not registered).
    Decision route(const Request& request) const;
    // The patterns in the order they were registered.
    std::vector<std::string> patterns() const;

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
    struct Route {
        std::string pattern;
        bool is_prefix;
        Handler handler;
        Run run;
    };
    std::vector<Route> routes_;
    std::string replaceable_fields_;
    std::string added_fields_;
};

}  // namespace http
