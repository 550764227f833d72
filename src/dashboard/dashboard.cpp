// The start page's counts: each catalogue listing's models by their state, the open
// promotions and news, the new enquiries.
#include "dashboard/dashboard.hpp"

#include <string>

#include "catalogue/rules.hpp"
#include "dashboard/dashboard_sql.hpp"
#include "log/log.hpp"
#include "sql/record.hpp"
#include "templates/to_value.hpp"
#include "text/text.hpp"

namespace dashboard {
namespace {

struct CatalogueKind {
    std::string_view key;
    std::string_view page;
    catalogue::Listing listing;
};

constexpr CatalogueKind kCatalogues[] = {
    {"NewFuel", "/backend_setting/main_motorcycle_fuel.html", catalogue::kNewFuel},
    {"UsedFuel", "/backend_setting/main_used_motorcycle_fuel.html", catalogue::kUsedFuel},
    {"NewEv", "/backend_setting/main_motorcycle_ev.html", catalogue::kNewElectric},
    {"UsedEv", "/backend_setting/main_used_motorcycle_ev.html", catalogue::kUsedElectric},
};

struct OpenContent {
    std::int64_t OPEN_PROMOTIONS = -1;
    std::int64_t OPEN_NEWS = -1;
};
TARVO_RECORD(OpenContent, OPEN_PROMOTIONS, OPEN_NEWS)

struct NewEnquiries {
    std::int64_t NEW_ENQUIRIES = -1;
};
TARVO_RECORD(NewEnquiries, NEW_ENQUIRIES)

bool blank(std::string_view text) { return text::trim_space(text).empty(); }

// The one row of a count statement; the record's own values (unknown) without one. False,
// after logging what could not be counted, when the statement failed.
template <class Counts>
bool read_counts(sql::Pool& db, const sql::Statement& statement, std::string_view what, Counts& counts) {
    auto rows = db.query(statement);
    if (!rows.ok()) {
        logging::out("❌ Error counting {}: {}", what, rows.error().message);
        return false;
    }
    if (!rows.value().empty()) {
        if (auto read = sql::read<Counts>(rows.value(), rows.value()[0])) counts = *read;
    }
    return true;
}

}  // namespace

CatalogueCount count_catalogue(const std::vector<catalogue::MotorcycleFuel>& models) {
    CatalogueCount count;
    count.Known = true;
    for (const catalogue::MotorcycleFuel& m : models) {
        ++count.Total;
        ++(catalogue::is_shown(m) ? count.Shown : count.Hidden);
        if (blank(m.PdImg)) ++count.NoPicture;
        if (blank(m.PtNo)) ++count.NoType;
    }
    return count;
}

rendering::PageResult dashboard_page(const rendering::PageCall& call) {
    sql::Pool& db = *call.app.db;
    rendering::PageData data;
    bool read_any = false;
    for (const CatalogueKind& kind : kCatalogues) {
        auto models = catalogue::fetch(db, kind.listing, catalogue::Gather::models);
        read_any = read_any || models.ok();
        if (!models.ok()) logging::out("❌ Error counting the {} catalogue: {}", kind.key, models.error());
        CatalogueCount count = models.ok() ? count_catalogue(models.value().Motorcycles) : CatalogueCount{};
        count.Page = std::string(kind.page);
        data.emplace_back(std::string(kind.key), tmpl::to_value(count));
    }
    OpenContent content;
    read_any = read_counts(db, sql_text::kOpenContent, "open promotions and news", content) || read_any;
    data.emplace_back("OpenPromotions", tmpl::to_value(content.OPEN_PROMOTIONS));
    data.emplace_back("OpenNews", tmpl::to_value(content.OPEN_NEWS));
    NewEnquiries fresh;
    read_any = read_counts(db, sql_text::kNewEnquiries, "new enquiries", fresh) || read_any;
    // Every count unknown: the database cannot be read, and a page of blanks would say nothing.
    if (!read_any) return rendering::PageResult::cannot_read();
    data.emplace_back("NewEnquiries", tmpl::to_value(fresh.NEW_ENQUIRIES));
    return data;
}

}  // namespace dashboard
