// A page of the site as the route table declares it: the page file that shows it and the
// functions that gather its data.
//
//   r.page("/branches", {"branches.html", public_site::branches_page});
//   r.pages_below("/news/", {"news_item.html", public_site::news_item, {}, "news"});
//   r.page("/product_motorcycle/…", {"model.html", model_page, {enquiries::model_form}});
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/request.hpp"
#include "templates/value.hpp"
#include "web/app.hpp"

namespace rendering {

// A page's own keys and values, e.g. {"Provinces", list}.
using PageData = std::vector<std::pair<std::string, tmpl::Value>>;

// What a page's data function is given: the site, the request, and for the pages below a
// page (a news item, a model) the decoded rest of the path after the parent ("12" of
// "/news/12").
struct PageCall {
    const web::App& app;
    const http::Request& request;
    std::string_view rest;
};

// What a data function gives: the page's own data; or word that there is no such page (a
// news item that does not exist: the site's 404 page); or that its data cannot be read now
// (503 with Retry-After: a database failure says nothing about the page, and an empty page
// kept by a cache or a search engine would read as "nothing here").
class PageResult {
public:
    PageResult(PageData data = {}) : data_(std::move(data)) {}  // NOLINT: a page's data is its result
    static PageResult found(PageData data) { return PageResult(std::move(data)); }
    static PageResult not_found() { return PageResult(State::not_found); }
    static PageResult cannot_read() { return PageResult(State::unavailable); }

    bool found() const { return state_ == State::found; }
    bool unavailable() const { return state_ == State::unavailable; }
    PageData& data() { return data_; }
    const PageData& data() const { return data_; }

private:
    enum class State { found, not_found, unavailable };
    explicit PageResult(State state) : state_(state) {}
    PageData data_;
    State state_ = State::found;
};

using PageProvider = std::function<PageResult(const PageCall& call)>;

struct Page {
    std::string file;      // the page file below the site folder: "news_item.html"
    PageProvider data;     // its own data; empty: the data every page gets only
    // Data the page can do without (the enquiry form below a model): what cannot be read
    // now is left out (the feature logs it) while the page shows its own data.
    std::vector<PageProvider> parts = {};
    // The page the menus mark ("CurrentPage"); empty: the page file's own name.
    std::string menu = {};
};

}  // namespace rendering
