#include "rendering/renderer.hpp"

#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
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
    if (list.ok()) return tmpl::to_value(list.value());
    logging::out("{}{}", failure_line, list.error());
    return tmpl::to_value(std::vector<BrandInfo>{});
}

std::size_t size_of(const BrandList& list) { return list.ok() ? list.value().size() : 0; }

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
    logging::out("📂 Delivering {} brands and {} EV brands to page: {}", size_of(brands), size_of(ev_brands),
                 page.base_path);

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

// The canonical address of a declared page, with the page of a list it shows: each page
// of a list shown a page at a time (its data has "Paging") is a page of its own for search
// engines. Back-office pages have none.
std::string canonical_of(std::string_view path, const PageData& data) {
    if (path.starts_with("/backend_setting/")) return {};
    std::string canonical = http::encode_path(path);
    for (const auto& [key, value] : data) {
        if (key != "Paging") continue;
        const tmpl::Value* shown = value.find("Page");
        if (shown && shown->kind() == tmpl::Value::Kind::Int && shown->as_int() > 1) {
            canonical += "?page=" + std::to_string(shown->as_int());
        }
    }
    return canonical;
}

// The page's parts, each left out when it gives nothing.
void add_parts(const Page& page, const PageCall& call, PageData& data) {
    for (const PageProvider& part : page.parts) {
        PageResult more = part(call);
        if (!more.found()) continue;
        data.insert(data.end(), std::make_move_iterator(more.data().begin()), std::make_move_iterator(more.data().end()));
    }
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

struct Renderer::Shared {
    const web::App& app;
    const http::StaticFiles& files;
    std::shared_ptr<http::FolderWatch> watch;
    std::unique_ptr<TemplateSets> template_sets;
    // The page files of declared pages, which answer at their own addresses only.
    std::set<std::string, std::less<>> declared;
    // Pages registered by name, found by the catch-all.
    const Providers* legacy = nullptr;

    Shared(const web::App& a, const http::StaticFiles& f)
        : app(a), files(f), watch(std::make_shared<http::FolderWatch>()),
          template_sets(std::make_unique<TemplateSets>(page_functions(f, a.site, watch), watch)) {}

    bool exists(const std::string& page_file) const {
        std::error_code ignored;
        return std::filesystem::exists(app.site / page_file, ignored);
    }

    // The site's 404 page, where the site folder has one.
    void not_found_page(const http::Request& request, http::Response& response) {
        PagePath page = derive_page_path(kNotFoundPage);
        if (!exists(page.html_file)) return;
        response.body.clear();
        render(app, {}, *template_sets, request, response, page, current_page(page.base_path), {});
    }

    // A declared page: its data, then the page file rendered with it; or 404 or 503.
    void show(const Page& page, const http::Request& request, http::Response& response, std::string_view rest,
              std::string_view canonical_path, std::string_view menu) {
        PageCall call{app, request, rest};
        PageResult own = page.data ? page.data(call) : PageResult();
        if (own.unavailable()) return answer_cannot_read(response);
        if (!own.found()) {
            web::plain_error(response, 404, "404 page not found");
            return not_found_page(request, response);
        }
        PageData data = std::move(own.data());
        add_parts(page, call, data);
        const std::string canonical = canonical_of(canonical_path, data);
        render(app, std::move(data), *template_sets, request, response, derive_page_path("/" + page.file), menu,
               canonical);
    }

    // Every other page file and file of the site folder.
    void everything_else(http::Request& request, http::Response& response) {
        if (request.path.starts_with("/backend_setting/")) staff::back_office_headers(response);
        if (is_gated(request.path) && !staff::page_gate(app, request, response)) return;
        // The router never hands over such a path; refusing it here keeps every page file
        // and served file below the site folder whoever calls this handler.
        if (escapes_folder(request.path)) return web::plain_error(response, 400, "invalid URL path");

        // The shared templates are pieces of pages, and a declared page's file shows its page
        // at that page's addresses only: neither is a page of its own here.
        std::string_view member;
        if (const PageFamily* family = legacy ? legacy->find_family(request.path, member) : nullptr) {
            if (exists(family->page_file)) {
                PageResult shown = family->provider(app, member);
                if (shown.unavailable()) return answer_cannot_read(response);
                if (!shown.found()) {
                    web::plain_error(response, 404, "404 page not found");
                    return not_found_page(request, response);
                }
                legacy->add_page_file_data(app, request, family->page_file, shown.data());
                return render(app, std::move(shown.data()), *template_sets, request, response,
                              derive_page_path("/" + family->page_file), family->page, http::encode_path(request.path));
            }
        }
        PagePath page = derive_page_path(request.path);
        const bool is_page = page.may_be_page() && exists(page.html_file);
        const bool hidden_by_legacy = legacy && is_page && legacy->hides(request.path, page.html_file);
        if (in_template_folder(request.path) || (is_page && declared.contains(page.html_file)) || hidden_by_legacy) {
            web::plain_error(response, 404, "404 page not found");
            if (is_public_page_address(request, page)) not_found_page(request, response);
            return;
        }
        if (is_page) return plain_page(request, response, page);
        // A folder's address ("/backend_setting/") is its index page, rendered like any
        // page; served as a file it would show the template's source.
        if (request.path.ends_with('/')) {
            PagePath index = derive_page_path(request.path + "index.html");
            if (index.may_be_page() && exists(index.html_file) && !declared.contains(index.html_file)) {
                return plain_page(request, response, index);
            }
        }
        files.serve(request, response, app.site, request.path);
        if (response.status == 404 && is_public_page_address(request, page)) not_found_page(request, response);
    }

    // A page file no route declares, with the data every page gets (and what a provider
    // registered by its name gives).
    void plain_page(const http::Request& request, http::Response& response, const PagePath& page) {
        PageData data;
        if (legacy) {
            PageResult own;
            if (const Provider* provider = legacy->find(page.base_path)) {
                own = (*provider)(app, page.base_path);
            } else if (const RequestProvider* for_request = legacy->find_for_request(page.base_path)) {
                own = (*for_request)(app, request);
            }
            if (own.unavailable()) return answer_cannot_read(response);
            data = std::move(own.data());
            legacy->add_page_file_data(app, request, page.html_file, data);
        }
        const bool own_address = !page.base_path.starts_with("backend_setting/") && page.base_path != kNotFoundPage.substr(1);
        const std::string canonical = page.base_path == "index" ? "/" : "/" + page.base_path;
        const std::string shown = own_address ? canonical_of(canonical, data) : std::string();
        render(app, std::move(data), *template_sets, request, response, page, current_page(page.base_path), shown);
    }
};

Renderer::Renderer(const web::App& app, const http::StaticFiles& files)
    : shared_(std::make_shared<Shared>(app, files)) {}

http::Handler Renderer::page(std::string path, Page page) {
    shared_->declared.insert(page.file);
    std::string menu = page.menu.empty() ? std::string(current_page(derive_page_path("/" + page.file).base_path)) : page.menu;
    return [shared = shared_, path = std::move(path), page = std::move(page), menu = std::move(menu)](
               http::Request& request, http::Response& response) {
        if (!shared->exists(page.file)) return shared->everything_else(request, response);
        if (request.path.starts_with("/backend_setting/")) staff::back_office_headers(response);
        if (is_gated(request.path) && !staff::page_gate(shared->app, request, response)) return;
        shared->show(page, request, response, {}, path, menu);
    };
}

http::Handler Renderer::pages_below(std::string parent, Page page) {
    shared_->declared.insert(page.file);
    std::string menu = page.menu.empty() ? std::string(current_page(parent.substr(1, parent.size() - 2))) : page.menu;
    return [shared = shared_, parent = std::move(parent), page = std::move(page), menu = std::move(menu)](
               http::Request& request, http::Response& response) {
        if (!shared->exists(page.file)) return shared->everything_else(request, response);
        const std::string_view rest = std::string_view(request.path).substr(parent.size());
        shared->show(page, request, response, rest, request.path, menu);
    };
}

void Renderer::with_registered_pages(const Providers& providers) { shared_->legacy = &providers; }

http::Handler Renderer::everything_else() {
    return [shared = shared_](http::Request& request, http::Response& response) {
        shared->everything_else(request, response);
    };
}

http::Handler page_handler(const web::App& app, const http::StaticFiles& files, const Providers& providers) {
    Renderer pages(app, files);
    pages.with_registered_pages(providers);
    return pages.everything_else();
}

}  // namespace rendering
