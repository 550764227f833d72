#include "routes.hpp"

#include "route_table.hpp"

#include "catalogue/changes.hpp"
#include "catalogue_admin/routes.hpp"
#include "staff/auth.hpp"
#include "web/reply.hpp"
#include "dashboard/dashboard.hpp"
#include "enquiries/routes.hpp"
#include "instalments/routes.hpp"
#include "promotions/routes.hpp"
#include "public_site/branches.hpp"
#include "public_site/content_pages.hpp"
#include "public_site/home_page.hpp"
#include "public_site/catalogue_pages.hpp"
#include "public_site/model_page.hpp"
#include "public_site/search_engines.hpp"
#include "public_site/search_page.hpp"
#include "rendering/renderer.hpp"
#include "reviews/routes.hpp"

namespace site {
namespace {

// What every answer tells the browser. The pages load their scripts, styles, fonts and
// pictures from the site itself (the style sheets draw a few icons as data: addresses, the
// back office shows a chosen picture before its upload as a blob: address), play reviews
// in YouTube's frames, and the back office previews a review with YouTube's picture of it. No other site may frame a page (the enquiry form, the back office). A
// handler's own policy (the pictures folder's sandbox, the back office's frame rule) is
// sent beside this one, and both hold.
struct SecurityHeader {
    std::string_view name;
    std::string_view value;
    http::Router::OwnField own = http::Router::OwnField::replaces;
};
constexpr SecurityHeader kSecurityHeaders[] = {
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob: https://i.ytimg.com; "
     "font-src 'self'; connect-src 'self'; frame-src https://www.youtube-nocookie.com https://www.youtube.com; "
     "object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'self'",
     http::Router::OwnField::adds},
    {"X-Frame-Options", "SAMEORIGIN"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "strict-origin-when-cross-origin"},
};

// The pictures folder also holds what staff upload, stored as sent whatever its content.
// Served with a sandbox policy (beside the pages' policy), an uploaded page or drawing
// cannot run script as the site; pictures shown in pages are not affected.
http::Handler uploaded_files(http::Handler serve) {
    return [serve = std::move(serve)](http::Request& request, http::Response& response) {
        serve(request, response);
        response.headers.set("Content-Security-Policy", "sandbox");
        response.headers.set("X-Content-Type-Options", "nosniff");
    };
}

// An action that changes what the catalogue shows: once it reports its change written, the
// search indexes the catalogue again. A refused or failed request changed nothing and
// leaves the index alone, so nobody makes searches expensive by sending such requests
// (only a staff member's request gets as far as the action).
template <class Input>
auto changes_catalogue(catalogue_admin::Change (*action)(const web::Call&, const Input&)) {
    return [action](const web::Call& call, const Input& input) {
        if (action(call, input) == catalogue_admin::Change::written) catalogue::note_change();
    };
}

// The enquiry form below a model, a part its page can do without: until the enquiries have
// a part of their own, what they registered for "model.html".
rendering::PageProvider model_enquiry_form(const rendering::Providers& providers) {
    return [&providers](const rendering::PageCall& call) -> rendering::PageResult {
        rendering::PageData form;
        providers.add_page_file_data(call.app, call.request, "model.html", form);
        return form;
    };
}

}  // namespace

void add_page_providers(rendering::Providers& providers) {
    enquiries::add_page_providers(providers);        // the enquiry form's pages, back-office list
    instalments::add_page_providers(providers);      // back-office instalment settings
}

void add_routes(http::Router& router, const web::App& app, const http::StaticFiles& files,
                const rendering::Providers& providers, const operations::ProbeSettings& probes) {
    using http::Run;
    using staff::only_staff;
    using web::form;
    using web::guarded;
    using web::json;
    using web::json_first;
    // The pages' handlers share what the renderer made (templates, the folder watch).
    rendering::Renderer pages(app, files);
    RouteTable r(router, app, pages);
    pages.with_registered_pages(providers);
    for (const SecurityHeader& header : kSecurityHeaders) router.add_to_every_answer(header.name, header.value, header.own);

    // Files
    r.prefix("/assets/", files.folder(app.site / "assets", "/assets/"), Run::Inline);
    r.prefix("/images/", uploaded_files(files.folder(app.site / "images", "/images/")), Run::Inline);

    // Endpoints
    // Picture content beyond its memory budget is spooled to a temporary file, not refused.
    r.post("/api/upload_product_image",
           only_staff(form(changes_catalogue(catalogue_admin::upload_product_image),
                           {.multipart_budget = web::kPictureUploadBudget, .body = web::FormBody::multipart})));
    r.post("/api/update_product_type", only_staff(form(changes_catalogue(catalogue_admin::update_product_type))));
    r.post("/api/bulk_update_product_type",
           only_staff(json<catalogue_admin::BulkProductTypeReq>(changes_catalogue(catalogue_admin::bulk_update_product_type),
                                                                catalogue_admin::refuse_unreadable_types)));
    r.any("/api/branches", public_site::branches_api);  // public, whatever the method
    // For search engines, beside the specified routes.
    r.get("/robots.txt", public_site::robots_txt);
    r.get("/sitemap.xml", public_site::sitemap_xml);
    r.any("/login", staff::login(app), Run::OnWorker);
    r.post("/api/promotion/save", only_staff(promotions::content_form(promotions::save_promotions)));
    r.post("/api/news/save", only_staff(promotions::content_form(promotions::save_news)));
    r.post("/api/product_review/save", only_staff(form(reviews::save_review)));
    r.post("/api/product_review/delete", only_staff(json<reviews::DeleteRequest>(reviews::delete_review)));
    r.post("/api/product_review/update", only_staff(form(reviews::update_review)));
    r.post("/api/product_review/toggle-status", only_staff(json_first(json<web::ToggleRequest>(reviews::toggle_review))));
    r.post("/api/news/update", only_staff(promotions::content_form(promotions::update_news)));
    r.post("/api/promotion/upload-image", only_staff(form(promotions::upload_entry_picture, promotions::kPictureUpload)));
    r.post("/api/promotion/toggle-status", only_staff(json_first(json<web::ToggleRequest>(promotions::toggle_entry))));
    r.post("/api/promotion/delete", only_staff(json_first(json<promotions::DeleteRequest>(promotions::delete_entries))));
    // Corrections of a published entry's title, date, time and state, beside the above.
    r.post("/api/promotion/update", only_staff(promotions::content_form(promotions::correct_entry)));
    // Enquiries from visitors and their follow-up by staff, beside the above.
    r.any("/api/enquiry", enquiries::enquiry_submit(app), Run::OnWorker);
    r.any("/api/enquiry/list", enquiries::enquiry_list(app), Run::OnWorker);
    r.any("/api/enquiry/follow-up", enquiries::enquiry_follow_up(app), Run::OnWorker);
    r.any("/api/enquiry/delete", enquiries::enquiry_delete(app), Run::OnWorker);
    r.any("/api/enquiry/export", enquiries::enquiry_export(app), Run::OnWorker);
    r.any("/api/enquiry/settings", enquiries::enquiry_settings(app), Run::OnWorker);
    // The instalment terms the public pages quote, beside the above.
    r.any("/api/instalment/settings", instalments::instalment_settings(app), Run::OnWorker);
    r.any("/logout", staff::logout(app), Run::OnWorker);
    r.post("/api/update_family_status", only_staff(form(changes_catalogue(catalogue_admin::update_family_status))));
    r.post("/api/update_model_status", only_staff(form(changes_catalogue(catalogue_admin::update_model_status))));
    r.post("/api/bulk_update_family_status",
           only_staff(guarded("bulk_update_family_status", json<catalogue_admin::BulkVisibilityReq>(
                                                               changes_catalogue(catalogue_admin::bulk_update_family_status)))));
    r.post("/api/bulk_update_model_status",
           only_staff(guarded("bulk_update_model_status", json<catalogue_admin::BulkVisibilityReq>(
                                                              changes_catalogue(catalogue_admin::bulk_update_model_status)))));

    // Pages
    r.page("/", {"index.html", public_site::home_page});
    r.page("/news", {"news.html", public_site::news_list});
    r.pages_below("/news/", {"news_item.html", public_site::news_item});
    r.page("/promotions", {"promotions.html", public_site::promotion_list});
    r.pages_below("/promotions/", {"promotion.html", public_site::promotion_item});
    r.page("/reviews", {"reviews.html", public_site::review_list});
    r.page("/branches", {"branches.html", public_site::branches_page});
    r.page("/product_motorcycle", {"product_motorcycle.html", public_site::new_fuel_catalogue});  // and ?part=
    r.page("/product_used_motorcycle", {"product_used_motorcycle.html", public_site::used_fuel_catalogue});
    r.page("/product_ev", {"product_ev.html", public_site::new_ev_catalogue});
    r.page("/product_used_ev", {"product_used_ev.html", public_site::used_ev_catalogue});
    // A model's page: "/product_motorcycle/HON/AFS110KDF%20TH" (brand code, technical name).
    const rendering::PageProvider model_form = model_enquiry_form(providers);
    r.pages_below("/product_motorcycle/", {"model.html", public_site::new_fuel_model, {model_form}});
    r.pages_below("/product_used_motorcycle/", {"model.html", public_site::used_fuel_model, {model_form}});
    r.pages_below("/product_ev/", {"model.html", public_site::new_ev_model, {model_form}});
    r.pages_below("/product_used_ev/", {"model.html", public_site::used_ev_model, {model_form}});
    r.page_only_at("/search", {"search.html", public_site::search_page()});  // "?q=…"
    r.staff_page("/backend_setting/main", {"backend_setting/main.html", dashboard::dashboard_page});
    r.staff_page("/backend_setting/main_motorcycle_fuel",
                 {"backend_setting/main_motorcycle_fuel.html", catalogue_admin::new_fuel_list});
    r.staff_page("/backend_setting/main_used_motorcycle_fuel",
                 {"backend_setting/main_used_motorcycle_fuel.html", catalogue_admin::used_fuel_list});
    r.staff_page("/backend_setting/main_motorcycle_ev",
                 {"backend_setting/main_motorcycle_ev.html", catalogue_admin::new_ev_list});
    r.staff_page("/backend_setting/main_used_motorcycle_ev",
                 {"backend_setting/main_used_motorcycle_ev.html", catalogue_admin::used_ev_list});
    r.staff_page("/backend_setting/main_product_review",
                 {"backend_setting/main_product_review.html", reviews::review_list});
    r.staff_page("/backend_setting/main_promotion", {"backend_setting/main_promotion.html", promotions::promotion_list});
    r.staff_page("/backend_setting/main_news", {"backend_setting/main_news.html", promotions::news_list});
    r.everything_else();

    // For load balancers and monitoring, beside the specified routes (docs/deploy.md).
    r.any("/healthz", operations::healthz(), Run::Inline);
    r.any("/readyz", operations::readyz(app), Run::Inline);
    r.any("/metrics", operations::metrics(app, probes), Run::OnWorker);
}

}  // namespace site
