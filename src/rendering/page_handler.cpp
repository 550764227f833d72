#include "rendering/page_handler.hpp"

#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "staff/auth.hpp"
#include "web/origin.hpp"
#include "http/url.hpp"
#include "web/reply.hpp"
#include "staff/session.hpp"
#include "log/log.hpp"
#include "rendering/asset_function.hpp"
#include "rendering/format_number.hpp"
#include "rendering/navbar.hpp"
#include "rendering/page_path.hpp"
#include "rendering/picture_function.hpp"
#include "rendering/template_sets.hpp"
#include "rendering/thai_date.hpp"

namespace rendering {

namespace {

constexpr std::string_view kHtmlContentType = "text/html; charset=utf-8";
// The page that answers, with status 404, a public page address that names nothing.
constexpr std::string_view kNotFoundPage = "/404";
// What a public page usually comes to (the home page is about 40 KB).
constexpr std::size_t kUsualPageBytes = 64 * 1024;

// The session's user when it holds a "user_id"; a missing name leaves its field empty.
UserInfo session_user(const web::App& app, const http::Request& request) {
    staff::Session session = app.sessions->read(request);
    if (!session.values.contains("user_id")) return {};
    return {session.get("user_id"), session.get("user_name"), session.get("full_name")};
}

// A menu for the page: the brands, or an empty menu after logging why.
tmpl::Value menu(const BrandList& list, std::string_view failure_line) {
    if (!list.ok()) logging::out("{}{}", failure_line, *list.error);
    return tmpl::to_value(list.brands);
}

// Renders a page file with its own data and the data every page gets; current names the
// page the menus mark, canonical is the page's own address (a path) for search engines
// and chat apps, empty for pages they are not to keep.
void render(const web::App& app, PageData data, TemplateSets& template_sets, const http::Request& request,
            http::Response& response, const PagePath& page, std::string_view current, std::string_view canonical) {
    UserInfo user = session_user(app, request);

    BrandList brands = get_navbar_brands(*app.db);
    data.emplace_back("NavbarBrands", menu(brands, "❌ Error fetching navbar brands: "));
    BrandList ev_brands = get_navbar_ev_brands(*app.db);
    data.emplace_back("NavbarEVBrands", menu(ev_brands, "❌ Error fetching navbar EV brands: "));
    logging::out("📂 Delivering {} brands and {} EV brands to page: {}", brands.brands.size(),
                 ev_brands.brands.size(), page.base_path);

    std::tm now = app.local_now();
    data.emplace_back("CurrentDate", tmpl::to_value(thai_long_date(from_local_time(now))));
    data.emplace_back("User", tmpl::to_value(user));
    data.emplace_back("CurrentYear", tmpl::to_value(now.tm_year + 1900));
    data.emplace_back("CurrentPage", tmpl::to_value(current));
    // The most an upload may carry, so that the back office tells staff before sending.
    data.emplace_back("UploadLimit", tmpl::to_value(static_cast<std::int64_t>(app.upload_limit)));
    const std::string origin = web::public_origin(request, app.origins);
    data.emplace_back("SiteOrigin", tmpl::to_value(origin));
    data.emplace_back("CanonicalURL", tmpl::to_value(canonical.empty() ? std::string() : origin + std::string(canonical)));

    TemplateSets::Parsed parsed = template_sets.get(app.site, template_files(page.html_file));
    if (!parsed.ok()) {
        logging::out("Error parsing templates: {}", parsed.error);
        web::plain_error(response, 500, parsed.error);
        return;
    }
    response.headers.set("Content-Type", kHtmlContentType);
    if (page.base_path == kNotFoundPage.substr(1)) response.status = 404;
    // Room for a usual page at once: growing the text step by step copies it each time.
    response.body.reserve(kUsualPageBytes);
    // The common keys come after the provider's, so they win over a provider key of the
    // same name.
    tmpl::Status executed = parsed.set->execute(response.body, tmpl::Value::map(std::move(data)));
    // What was rendered before the failure is still sent: the visitor sees the page up to
    // the broken place rather than nothing.
    if (!executed.ok()) logging::out("Error executing template: {}", executed.error);
}

// A public page's own address: "/" for the home page, "/branches" for branches.html;
// nothing for the back office and the 404 page.
std::string canonical_path(const PagePath& page) {
    if (page.base_path == "index") return "/";
    if (page.base_path == kNotFoundPage.substr(1) || page.base_path.starts_with("backend_setting/")) return {};
    return http::encode_path("/" + page.base_path);
}

void render_page(const web::App& app, const Providers& providers, TemplateSets& template_sets,
                 const http::Request& request, http::Response& response, const PagePath& page) {
    PageResult own;
    if (const Provider* provider = providers.find(page.base_path)) {
        own = (*provider)(app, page.base_path);
    } else if (const RequestProvider* for_request = providers.find_for_request(page.base_path)) {
        own = (*for_request)(app, request);
    }
    if (own.unavailable) return answer_cannot_read(response);
    PageData data = std::move(own.data);
    providers.add_page_file_data(app, request, page.html_file, data);
    std::string canonical = canonical_path(page);
    // A list shown a page at a time (its data has "Paging") names the page it shows: each
    // page of a list is a page of its own for search engines.
    for (const auto& [key, value] : data) {
        if (key != "Paging" || canonical.empty()) continue;
        const tmpl::Value* shown = value.find("Page");
        if (shown && shown->kind() == tmpl::Value::Kind::Int && shown->as_int() > 1) {
            canonical += "?page=" + std::to_string(shown->as_int());
        }
    }
    render(app, std::move(data), template_sets, request, response, page, current_page(page.base_path), canonical);
}

// True for the folders of the shared templates and everything below them
// ("/templates/navbar.html", "/backend_setting/templates/").
bool in_template_folder(std::string_view path) {
    for (std::string_view file : kSharedTemplates) {
        const std::string_view folder = file.substr(0, file.rfind('/') + 1);  // "templates/"
        const std::string_view below = path.substr(1);
        if (below.starts_with(folder) || below == folder.substr(0, folder.size() - 1)) return true;
    }
    return false;
}

bool is_page(const web::App& app, const PagePath& page) {
    if (!page.may_be_page()) return false;
    std::error_code ignored;
    return std::filesystem::exists(app.site / page.html_file, ignored);
}

// Addresses a visitor reads as pages of the public site; the back office and the API keep
// their short plain answers.
bool is_public_page_address(const http::Request& request, const PagePath& page) {
    return page.may_be_page() && !request.path.starts_with("/backend_setting/") && !request.path.starts_with("/api/");
}

}  // namespace

void answer_cannot_read(http::Response& response) {
    response.headers.set("Retry-After", kRetryAfterSeconds);
    web::plain_error(response, 503, kCannotShowNow);
}

std::vector<std::string> template_files(std::string_view page_file) {
    std::vector<std::string> files;
    files.reserve(1 + kSharedTemplates.size());
    files.emplace_back(page_file);
    for (std::string_view shared : kSharedTemplates) files.emplace_back(shared);
    return files;
}

tmpl::FuncMap page_functions(const http::StaticFiles& files, const std::filesystem::path& site,
                              std::shared_ptr<http::FolderWatch> watch) {
    tmpl::FuncMap functions;
    functions["add"] = tmpl::func([](std::int64_t a, std::int64_t b) -> tmpl::FuncResult {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) return tmpl::FuncResult::failure("integer overflow");
        return tmpl::Value::integer(sum);
    });
    functions["formatNumber"] = tmpl::func([](double value) { return format_number(value); });
    functions["thaiDate"] = tmpl::func([](std::string_view text) { return thai_date_text(text); });
    functions["thaiTime"] = tmpl::func([](std::string_view text) { return thai_time_text(text); });
    add_picture_functions(functions, site);
    functions["asset"] = asset_function(files, site, std::move(watch));
    return functions;
}

http::Handler page_handler(const web::App& app, const http::StaticFiles& files, const Providers& providers) {
    // One watch of the page files' and assets' folders: each view refreshes it once.
    auto watch = std::make_shared<http::FolderWatch>();
    auto template_sets = std::make_shared<TemplateSets>(page_functions(files, app.site, watch), watch);
    return [&app, &files, &providers, template_sets](http::Request& request, http::Response& response) {
        if (request.path.starts_with("/backend_setting/")) staff::back_office_headers(response);
        if (is_gated(request.path) && !staff::page_gate(app, request, response)) return;
        // The router never hands over such a path; refusing it here keeps every page file
        // and served file below the site folder whoever calls this handler.
        if (escapes_folder(request.path)) return web::plain_error(response, 400, "invalid URL path");

        const auto not_found = [&] {
            PagePath not_found = derive_page_path(kNotFoundPage);
            if (!is_page(app, not_found)) return;
            response.body.clear();
            render_page(app, providers, *template_sets, request, response, not_found);
        };

        std::string_view member;
        if (const PageFamily* family = providers.find_family(request.path, member)) {
            PagePath page = derive_page_path("/" + family->page_file);
            if (is_page(app, page)) {
                MemberPage member_page = family->provider(app, member);
                if (member_page.unavailable) return answer_cannot_read(response);
                if (!member_page.data) {
                    web::plain_error(response, 404, "404 page not found");
                    return not_found();
                }
                providers.add_page_file_data(app, request, page.html_file, *member_page.data);
                return render(app, std::move(*member_page.data), *template_sets, request, response, page,
                              family->page, http::encode_path(request.path));
            }
        }

        // The shared templates are pieces of pages, and a page file that only makes sense
        // at other addresses would show an empty page: neither is a page of its own.
        PagePath page = derive_page_path(request.path);
        if (in_template_folder(request.path) || (is_page(app, page) && providers.hides(request.path, page.html_file))) {
            web::plain_error(response, 404, "404 page not found");
            if (is_public_page_address(request, page)) not_found();
            return;
        }
        if (is_page(app, page)) return render_page(app, providers, *template_sets, request, response, page);
        // A folder's address ("/backend_setting/") is its index page, rendered like any
        // page; served as a file it would show the template's source.
        if (request.path.ends_with('/')) {
            PagePath index = derive_page_path(request.path + "index.html");
            if (is_page(app, index)) return render_page(app, providers, *template_sets, request, response, index);
        }
        files.serve(request, response, app.site, request.path);
        if (response.status == 404 && is_public_page_address(request, page)) not_found();
    };
}

}  // namespace rendering
