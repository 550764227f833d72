// The catch-all page handler: a request path becomes a page rendered from the site
// folder's templates with its provider's data and the data every page gets, or a file
// served from the site folder.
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

// The handler of route "/". app, files and providers must outlive it (they live as long as
// the route table). Every view runs the provider and the navbar queries; the ten template
// files are parsed again only when they changed (see template_sets.hpp).
http::Handler page_handler(const web::App& app, const http::StaticFiles& files, const Providers& providers);

}  // namespace rendering
