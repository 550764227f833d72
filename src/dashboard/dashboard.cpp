#include "dashboard/dashboard.hpp"

#include <string>

#include "dashboard/dashboard_sql.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "log/log.hpp"
#include "public_site/catalogue_pages.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace dashboard {
namespace {

constexpr std::string_view kPage = "backend_setting/main";

struct CatalogueKind {
    std::string_view key;
    std::string_view page;
    sql::Result<catalogue::CatalogueResult> (*fetch)(sql::Pool&);
};

constexpr CatalogueKind kCatalogues[] = {
    {"NewFuel", "/backend_setting/main_motorcycle_fuel.html", catalogue::get_motorcycle_fuel_data},
    {"UsedFuel", "/backend_setting/main_used_motorcycle_fuel.html", catalogue::get_used_motorcycle_fuel_data},
    {"NewEv", "/backend_setting/main_motorcycle_ev.html", catalogue::get_motorcycle_ev_data},
    {"UsedEv", "/backend_setting/main_used_motorcycle_ev.html", catalogue::get_used_motorcycle_ev_data},
};

bool blank(std::string_view text) { return text::trim_space(text).empty(); }

}  // namespace

CatalogueCount count_catalogue(const std::vector<catalogue::MotorcycleFuel>& models) {
    CatalogueCount count;
    count.Known = true;
    for (const catalogue::MotorcycleFuel& m : models) {
        ++count.Total;
        ++(public_site::is_shown(m) ? count.Shown : count.Hidden);
        if (blank(m.PdImg)) ++count.NoPicture;
        if (blank(m.PtNo)) ++count.NoType;
    }
    return count;
}

rendering::PageResult dashboard_data(const web::App& app, std::string_view) {
    rendering::PageData data;
    bool read_any = false;
    for (const CatalogueKind& kind : kCatalogues) {
        auto catalogue = kind.fetch(*app.db);
        read_any = read_any || catalogue.ok();
        if (!catalogue.ok()) logging::out("❌ Error counting the {} catalogue: {}", kind.key, catalogue.error());
        CatalogueCount count = catalogue.ok() ? count_catalogue(catalogue.value().Motorcycles) : CatalogueCount{};
        count.Page = std::string(kind.page);
        data.emplace_back(std::string(kind.key), tmpl::to_value(count));
    }
    std::int64_t promotions = -1, news = -1;
    if (auto rows = app.db->query(sql_text::kOpenContent); !rows.ok()) {
        logging::out("❌ Error counting open promotions and news: {}", rows.error().message);
    } else {
        read_any = true;
        if (!rows.value().empty()) {
            promotions = rows.value()[0].integer(0);
            news = rows.value()[0].integer(1);
        }
    }
    data.emplace_back("OpenPromotions", tmpl::to_value(promotions));
    data.emplace_back("OpenNews", tmpl::to_value(news));
    std::int64_t fresh = -1;
    if (auto rows = app.db->query(enquiries::sql_text::kCountNew); !rows.ok()) {
        logging::out("❌ Error counting new enquiries: {}", rows.error().message);
    } else {
        read_any = true;
        if (!rows.value().empty()) fresh = rows.value()[0].integer(0);
    }
    // Every count unknown: the database cannot be read, and a page of blanks would say nothing.
    if (!read_any) return rendering::PageResult::cannot_read();
    data.emplace_back("NewEnquiries", tmpl::to_value(fresh));
    return data;
}

void add_page_providers(rendering::Providers& providers) { providers.add(std::string(kPage), dashboard_data); }

}  // namespace dashboard
