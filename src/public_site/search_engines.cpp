// What the site tells search engines: "/robots.txt" (the back office and the API stay out;
// where the sitemap is) and "/sitemap.xml" (every public page and model page, or 503 while
// the database cannot be read), written with the site's public origin.
#include "public_site/search_engines.hpp"

#include <string>
#include <string_view>

#include "web/origin.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "public_site/catalogue_pages.hpp"
#include "public_site/content_pages.hpp"
#include "rendering/renderer.hpp"

namespace public_site {

namespace {

// The pages of the site that are not below another.
constexpr std::string_view kPages[] = {"/",         "/product_motorcycle", "/product_used_motorcycle",
                                       "/product_ev", "/product_used_ev",  "/branches",
                                       "/news",       "/promotions",       "/reviews",
                                       "/enquiry",    "/privacy"};

// Text for an XML element: the five characters XML reserves as entities.
void append_xml_text(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
}

// A page, with the W3C date and time it last changed when known.
void append_url(std::string& out, std::string_view origin, std::string_view path, std::string_view modified = {}) {
    out += "  <url><loc>";
    append_xml_text(out, origin);
    append_xml_text(out, path);
    out += "</loc>";
    if (!modified.empty()) {
        out += "<lastmod>";
        append_xml_text(out, modified);
        out += "</lastmod>";
    }
    out += "</url>\n";
}

}  // namespace

void robots_txt(const web::Call& call) {
    call.response.headers.set("Content-Type", "text/plain; charset=utf-8");
    call.response.body = "User-agent: *\nDisallow: /backend_setting/\nDisallow: /api/\n\nSitemap: " +
                         web::public_origin(call.request, call.app.origins) + "/sitemap.xml\n";
}

void sitemap_xml(const web::Call& call) {
    const std::string origin = web::public_origin(call.request, call.app.origins);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    for (std::string_view path : kPages) append_url(out, origin, path);
    // Every model a catalogue page lists, every news item and promotion. A list that
    // cannot be read fails the whole answer: search engines take a page missing from
    // a sitemap for a page removed.
    for (const CataloguePage& page : catalogue_pages()) {
        auto catalogue = page.fetch(*call.app.db);
        if (!catalogue.ok()) {
            logging::out("Error fetching {} for the sitemap: {}", page.page, catalogue.error());
            return rendering::answer_cannot_read(call.response);
        }
        for (const catalogue::MotorcycleFuel& m : listed_models(page, catalogue.value().Motorcycles)) {
            append_url(out, origin, m.ModelPage);
        }
    }
    for (auto list : {all_news, all_promotions}) {
        auto entries = list(*call.app.db);
        if (!entries.ok()) {
            logging::out("Error fetching news or promotions for the sitemap: {}", entries.error().message);
            return rendering::answer_cannot_read(call.response);
        }
        for (const Article& a : entries.value()) append_url(out, origin, a.Path, a.Modified);
    }
    out += "</urlset>\n";
    call.response.headers.set("Content-Type", "application/xml; charset=utf-8");
    call.response.body = std::move(out);
}

}  // namespace public_site
