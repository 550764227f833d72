// Page-data providers: each feature registers, under its page names, the function that
// gathers a page's own template data. The dispatcher looks the page name up here and
// knows nothing of the features.
#pragma once

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "web/app.hpp"
#include "http/request.hpp"
#include "templates/value.hpp"

namespace rendering {

// A page's own keys and values, e.g. {"Provinces", list}. None means the page renders
// with the common keys only.
using PageData = std::vector<std::pair<std::string, tmpl::Value>>;

// What a provider gives: the page's own data, or word that it cannot be read now. A page
// whose own data cannot be read answers 503 with Retry-After instead of rendering without
// it: an empty list kept by a cache or a search engine would read as "nothing here".
struct PageResult {
    PageData data;
    bool unavailable = false;

    PageResult(PageData data = {}) : data(std::move(data)) {}  // NOLINT: a provider returns its data as it is
    static PageResult cannot_read() {
        PageResult result;
        result.unavailable = true;
        return result;
    }
};
using Provider = std::function<PageResult(const web::App& app, std::string_view page)>;
// A provider whose data depends on the request, such as a search page's on its query.
using RequestProvider = std::function<PageResult(const web::App& app, const http::Request& request)>;

// Pages below a page: one page file shows every address "/<page>/<rest>" with the data
// its provider gives for rest (the decoded path after "<page>/"). Without data, either
// there is no such page (the visitor gets the site's 404 page) or it cannot be read now
// (503: a database failure says nothing about the page, and search engines that are told
// "not found" forget it).
struct MemberPage {
    std::optional<PageData> data;
    bool unavailable = false;

    static MemberPage found(PageData data) { return {std::move(data), false}; }
    static MemberPage not_found() { return {}; }
    static MemberPage cannot_read() { return {std::nullopt, true}; }
};
using MemberProvider = std::function<MemberPage(const web::App& app, std::string_view rest)>;
struct PageFamily {
    std::string page;       // "product_motorcycle": the members' parent, which the menus mark
    std::string page_file;  // "model.html": the page file below the site folder that shows them
    MemberProvider provider;
};

class Providers {
public:
    void add(std::string page, Provider provider) { providers_[std::move(page)] = std::move(provider); }
    void add_for_request(std::string page, RequestProvider provider) {
        request_providers_[std::move(page)] = std::move(provider);
    }
    const RequestProvider* find_for_request(std::string_view page) const {
        auto it = request_providers_.find(std::string(page));
        return it == request_providers_.end() ? nullptr : &it->second;
    }
    const Provider* find(std::string_view page) const {
        auto it = providers_.find(std::string(page));
        return it == providers_.end() ? nullptr : &it->second;
    }

    void add_family(PageFamily family) { families_.push_back(std::move(family)); }

    // Data a feature adds to every page that a page file shows, whatever gives the rest:
    // a form that the file embeds, such as the enquiry form of "model.html".
    void add_to_page_file(std::string page_file, RequestProvider provider) {
        additions_[std::move(page_file)].push_back(std::move(provider));
    }
    // Such a form is a part its pages can do without: what cannot be read now is left out
    // (the feature logs it), while the page shows its own data.
    void add_page_file_data(const web::App& app, const http::Request& request, std::string_view page_file,
                            PageData& data) const {
        auto it = additions_.find(std::string(page_file));
        if (it == additions_.end()) return;
        for (const RequestProvider& provider : it->second) {
            PageResult more = provider(app, request);
            data.insert(data.end(), std::make_move_iterator(more.data.begin()), std::make_move_iterator(more.data.end()));
        }
    }

    // A page file shown at one address only, such as "search.html" at "/search": its other
    // names ("/search.html") answer 404, as every address of a family's page file does
    // ("/model.html"), whose pages exist only below their parent.
    void show_only_at(std::string page_file, std::string address) {
        only_at_[std::move(page_file)] = std::move(address);
    }
    // True when the path names a page file at an address it is not shown at.
    bool hides(std::string_view path, std::string_view page_file) const {
        for (const PageFamily& family : families_) {
            if (family.page_file == page_file) return true;
        }
        auto it = only_at_.find(std::string(page_file));
        return it != only_at_.end() && it->second != path;
    }
    // The family whose members' addresses begin the path, with rest set to what follows
    // "/<page>/" (never empty); null when none.
    const PageFamily* find_family(std::string_view path, std::string_view& rest) const {
        for (const PageFamily& family : families_) {
            const std::size_t prefix = family.page.size() + 2;
            if (path.size() > prefix && path[0] == '/' && path.substr(1, family.page.size()) == family.page &&
                path[prefix - 1] == '/') {
                rest = path.substr(prefix);
                return &family;
            }
        }
        return nullptr;
    }

private:
    std::unordered_map<std::string, Provider> providers_;
    std::unordered_map<std::string, RequestProvider> request_providers_;
    std::vector<PageFamily> families_;
    std::unordered_map<std::string, std::vector<RequestProvider>> additions_;
    std::unordered_map<std::string, std::string> only_at_;
};

}  // namespace rendering
