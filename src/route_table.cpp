/*
 * Turns chains and pages into routes on the router. A chain goes through bind, which wraps its
 * checks and action in handlers that build a web::Call per request, while a page goes to the
 * renderer first and the handler it returns is registered. Ready-made endpoints pass straight
 * through.
 */
#include "route_table.hpp"

#include <utility>

#include "web/reply.hpp"

namespace site {

// The handlers hold app by reference, so it must outlive the endpoint; checks and action are moved
// out of the by-value chain, the checks in their order.
http::Endpoint bind(const web::App& app, web::Chain chain) {
    http::Endpoint endpoint;
    for (web::Check& check : chain.checks) {
        endpoint.checks.push_back([&app, check = std::move(check)](http::Request& request, http::Response& response) {
            return check(web::Call{app, request, response});
        });
    }
    endpoint.handler = [&app, action = std::move(chain.action)](http::Request& request, http::Response& response) {
        action(web::Call{app, request, response});
    };
    // Other forms leave the endpoint's refusal as it was default-made.
    if (chain.form == web::Form::json_first) {
        endpoint.refusal = [](http::Response& response, int status, std::string_view message) {
            web::outcome(response, false, message, status);
        };
    }
    return endpoint;
}

void RouteTable::get(std::string path, web::Chain chain, http::Run run) {
    router_.get(std::move(path), bind(app_, std::move(chain)), run);
}
void RouteTable::post(std::string path, web::Chain chain) { router_.post(std::move(path), bind(app_, std::move(chain))); }
void RouteTable::any(std::string path, web::Chain chain, http::Run run) {
    router_.any(std::move(path), bind(app_, std::move(chain)), run);
}
void RouteTable::any(std::string path, http::Endpoint endpoint, http::Run run) {
    router_.any(std::move(path), std::move(endpoint), run);
}
void RouteTable::prefix(std::string path, http::Endpoint endpoint, http::Run run) {
    router_.prefix(std::move(path), std::move(endpoint), run);
}

void RouteTable::page(std::string path, rendering::Page page) {
    http::Handler shown = pages_.page(path, std::move(page));
    const bool home = path == "/";
    // "/branches" yields "/branches", "/branches.html" and "/branches/"; "/" yields "/" plus the
    // same three built on "/index", since "/" itself would give "/.html" and "//".
    const std::string name = home ? "/index" : path;
    if (home) router_.any("/", shown, http::Run::OnWorker, path);
    router_.any(name, shown, http::Run::OnWorker, path);
    router_.any(name + ".html", shown, http::Run::OnWorker, path);
    router_.any(name + "/", shown, http::Run::OnWorker, path);
}

void RouteTable::page_only_at(std::string path, rendering::Page page) {
    http::Handler shown = pages_.page(path, std::move(page));
    router_.any(std::move(path), std::move(shown));
}

// The parameter hides the method of the same name, hence this->.
void RouteTable::staff_page(std::string path, rendering::Page page) { this->page(std::move(path), std::move(page)); }

void RouteTable::pages_below(std::string parent, rendering::Page page) {
    // parent is not moved: argument evaluation order is unspecified, so a move could empty it
    // before its other use.
    router_.prefix(parent, pages_.pages_below(parent, std::move(page)));
}

void RouteTable::everything_else() { router_.prefix("/", pages_.everything_else()); }

}  // namespace site
