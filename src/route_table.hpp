// How a line of the route table (routes.cpp) becomes a route of the server: the site's
// chains bound to its App, and its pages made by the page renderer.
//
//   r.post("/api/promotion/delete", only_staff(json_first(json<DeleteRequest>(promotions::delete_entries))));
//   r.page("/branches", {"branches.html", public_site::branches_page});
//   r.staff_page("/backend_setting/main_news", {"backend_setting/main_news.html", promotions::news_list});
//   r.pages_below("/news/", {"news_item.html", public_site::news_item});
#pragma once

#include <string>

#include "http/router.hpp"
#include "rendering/page.hpp"
#include "rendering/renderer.hpp"
#include "web/app.hpp"
#include "web/chain.hpp"

namespace site {

class RouteTable {
public:
    RouteTable(http::Router& router, const web::App& app, rendering::Renderer& pages)
        : router_(router), app_(app), pages_(pages) {}

    // Endpoints: the chain bound to the site, taking the route's method (GET takes HEAD).
    void get(std::string path, web::Chain chain, http::Run run = http::Run::OnWorker);
    void post(std::string path, web::Chain chain);
    void any(std::string path, web::Chain chain, http::Run run = http::Run::OnWorker);
    // A handler of the server's own kind (static files, probes), taking every method.
    void any(std::string path, http::Endpoint endpoint, http::Run run);
    void prefix(std::string path, http::Endpoint endpoint, http::Run run = http::Run::OnWorker);

    // A public page at its address: also at its file's name and with a trailing "/"
    // ("/branches", "/branches.html", "/branches/"); the home page at "/", "/index" and
    // "/index.html". Any method, as every page.
    void page(std::string path, rendering::Page page);
    // A page shown at this one address only (the search's results: "/search").
    void page_only_at(std::string path, rendering::Page page);
    // A back-office page: the same addresses, behind the login gate.
    void staff_page(std::string path, rendering::Page page);
    // The pages below a page ("/news/" for "/news/12"), any method.
    void pages_below(std::string parent, rendering::Page page);
    // Everything no other route takes: the site folder's other page files and files.
    void everything_else();

    const web::App& app() const { return app_; }

private:
    http::Router& router_;
    const web::App& app_;
    rendering::Renderer& pages_;
};

// The chain as the server runs it: its checks and action given the site's App, refusals in
// the chain's form.
http::Endpoint bind(const web::App& app, web::Chain chain);

}  // namespace site
