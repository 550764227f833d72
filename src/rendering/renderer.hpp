// Pages made from the site folder's page files and templates: a declared page rendered with
// its own data and the data every page gets, and the catch-all that renders the other page
// files of the site folder or serves its files.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/app.hpp"
#include "http/folder_watch.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"
#include "reflect/record.hpp"
#include "rendering/page.hpp"
#include "rendering/providers.hpp"
#include "templates/function.hpp"

namespace rendering {

// The logged-in employee as every page shows it; all empty without a session.
struct UserInfo {
    std::string UserID;
    std::string UserName;
    std::string FullName;
};
TARVO_RECORD(UserInfo, UserID, UserName, FullName)

// The shared template files parsed with every page file, in this order after it. All of
// them must exist for any page to render.
inline constexpr std::array<std::string_view, 9> kSharedTemplates{
    "templates/navbar.html",
    "templates/footer.html",
    "templates/head_links.html",
    "backend_setting/templates/backend_head.html",
    "backend_setting/templates/backend_header.html",
    "backend_setting/templates/backend_menu.html",
    "backend_setting/templates/backend_footer.html",
    "backend_setting/templates/backend_js.html",
    "backend_setting/templates/datatable_code.html",
};

// The answer for a page whose own data cannot be read now (a database failure says
// nothing about the page): 503 with Retry-After and a Thai line asking the visitor to try
// again shortly, so that caches and search engines keep what they had.
inline constexpr std::string_view kCannotShowNow =
    "ขออภัย ขณะนี้ไม่สามารถแสดงหน้านี้ได้ กรุณาลองใหม่อีกครั้งในอีกสักครู่";
inline constexpr std::string_view kRetryAfterSeconds = "60";
void answer_cannot_read(http::Response& response);

// The page file followed by the shared templates: the files of one page's template set.
std::vector<std::string> template_files(std::string_view page_file);

// The functions every template may call: "add" (two integers), "format_number",
// "picture" (pictures below `site`) and "asset" (addresses of its files with the
// fingerprints `files` gives them; with a watch, looked up again only after a change in
// their folders, and the watch is to be refreshed before each view).
tmpl::FuncMap page_functions(const http::StaticFiles& files, const std::filesystem::path& site,
                              std::shared_ptr<http::FolderWatch> watch = nullptr);

// Makes the handlers of the pages. The app and the files must outlive it, and it the
// handlers (all live as long as the route table). Every view runs the page's data functions
// and the navbar queries; the ten template files are parsed again only when they changed
// (see template_sets.hpp).
class Renderer {
public:
    Renderer(const web::App& app, const http::StaticFiles& files);

    // The page at its address (path: "/branches"), which is its canonical address on the
    // public site; the page file must exist, or the address answers as the catch-all does.
    http::Handler page(std::string path, Page page);
    // The pages below a page (parent: "/news/"): every "/news/<rest>" with a rest of its own,
    // the decoded rest handed to the data function. Their canonical address is their own.
    http::Handler pages_below(std::string parent, Page page);
    // The catch-all: every other page file of the site folder, rendered with the data every
    // page gets (the back office's behind its gate), and the site folder's other files. A page
    // file declared with page() or pages_below() is shown at its own addresses only: at its
    // file's name it answers 404, like the shared templates, which are pieces of pages.
    http::Handler everything_else();
    // Pages still registered by name (rendering/providers.hpp), which the catch-all shows.
    void with_registered_pages(const Providers& providers);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The catch-all alone, showing the pages registered by name.
http::Handler page_handler(const web::App& app, const http::StaticFiles& files, const Providers& providers);

}  // namespace rendering
