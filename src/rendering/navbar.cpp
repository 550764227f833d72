#include "rendering/navbar.hpp"

#include "log/log.hpp"
#include "catalogue/brand_logo.hpp"
#include "rendering/navbar_sql.hpp"

namespace rendering {

// A row that cannot be read, and a failure part way through the rows, only shorten the
// menu: a page never fails for its menu.

BrandList get_navbar_brands(sql::Pool& db) {
    auto rows = db.query(sql_text::kNavbarBrands);
    if (!rows.ok()) return {{}, rows.error()};
    BrandList list;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        std::string name = r.plain();
        if (!r.ok()) continue;
        std::string logo = catalogue::get_brand_logo(name);
        list.brands.push_back({std::move(name), std::move(logo)});
    }
    logging::out("📊 Nav brands (with logos) fetched: {}", list.brands.size());
    return list;
}

BrandList get_navbar_ev_brands(sql::Pool& db) {
    auto rows = db.query(sql_text::kNavbarEVBrands);
    if (!rows.ok()) return {{}, rows.error()};
    BrandList list;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        std::string name = r.plain();
        r.number();  // the lowest price only orders the rows
        if (!r.ok()) continue;
        std::string logo = catalogue::get_ev_brand_logo(name);
        list.brands.push_back({std::move(name), std::move(logo)});
    }
    logging::out("📊 Nav EV brands fetched: {}", list.brands.size());
    return list;
}

}  // namespace rendering
