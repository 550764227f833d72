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
#include "rendering/page.hpp"
#include "templates/value.hpp"

namespace rendering {

// The registry that came before the route table's pages: features still registered here
// are found by page name by the catch-all (Renderer::everything_else).
using Provider = std::function<PageResult(const web::App& app, std::string_view page)>;
// A provider whose data depends on the request, such as a search page's on its query.
using RequestProvider = std::function<PageResult(const web::App& app, const http::Request& request)>;

using MemberPage = PageResult;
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
            data.insert(data.end(), std::make_move_iterator(more.data().begin()), std::make_move_iterator(more.data().end()));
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
