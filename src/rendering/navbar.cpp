// The navbar's two brand menus, read by the columns' names, with the brands' logos.
#include "rendering/navbar.hpp"

#include "catalogue/brand_logo.hpp"
#include "log/log.hpp"
#include "rendering/navbar_sql.hpp"
#include "sql/record.hpp"

namespace rendering {

namespace {

// One brand of a menu; a row without a name cannot be read. The EV menu's MIN_PRICE only
// orders its rows (the fuel menu has none).
struct MenuRow {
    std::string BRAND_NAME;
    double MIN_PRICE = 0;
};
TARVO_RECORD(MenuRow, BRAND_NAME, MIN_PRICE)
TARVO_SQL_REQUIRED(MenuRow, "BRAND_NAME")

// The menu of a query's rows, logos by `logo`. A row that cannot be read, and a failure part
// way through the rows, only shorten the menu: a page never fails for its menu.
BrandList menu(sql::Pool& db, const sql::Statement& statement, std::string (*logo)(std::string_view)) {
    auto rows = db.query(statement);
    if (!rows.ok()) return rows.error();
    std::vector<BrandInfo> brands;
    for (MenuRow& row : sql::read_all<MenuRow>(rows.value())) {
        std::string shown = logo(row.BRAND_NAME);
        brands.push_back({std::move(row.BRAND_NAME), std::move(shown)});
    }
    return brands;
}

}  // namespace

BrandList get_navbar_brands(sql::Pool& db) {
    BrandList list = menu(db, sql_text::kNavbarBrands, catalogue::get_brand_logo);
    if (list.ok()) logging::debug("📊 Nav brands (with logos) fetched: {}", list.value().size());
    return list;
}

BrandList get_navbar_ev_brands(sql::Pool& db) {
    BrandList list = menu(db, sql_text::kNavbarEVBrands, catalogue::get_ev_brand_logo);
    if (list.ok()) logging::debug("📊 Nav EV brands fetched: {}", list.value().size());
    return list;
}

}  // namespace rendering
