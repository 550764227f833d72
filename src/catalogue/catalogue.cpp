// The catalogue query: running the fixed model-query variants and reading their rows.
#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "catalogue/catalogue_sql.hpp"
#include "catalogue/brand_logo.hpp"

namespace catalogue {
namespace {

namespace q = sql_text;

static_assert(kNewProductFilter == q::kNewProducts.sqlserver);
static_assert(kUsedProductFilter == q::kUsedProducts.sqlserver);
static_assert(kAnyStockFilter == q::kAnyStock.sqlserver);
static_assert(kInStockFilter == q::kInStock.sqlserver);

enum class Variant { Fuel, Electric };

// Every text the model query can take: a variant with one pair of fixed filters.
struct ModelQuery {
    Variant variant;
    std::string_view ptype_filter;
    std::string_view stock_filter;
    const sql::Statement& statement;
};

const ModelQuery kModelQueries[] = {
    {Variant::Fuel, q::kNewProducts.sqlserver, q::kAnyStock.sqlserver, q::kFuelNewModels},
    {Variant::Fuel, q::kUsedProducts.sqlserver, q::kInStock.sqlserver, q::kFuelUsedModels},
    {Variant::Electric, q::kNewProducts.sqlserver, q::kAnyStock.sqlserver, q::kElectricNewModels},
    {Variant::Electric, q::kUsedProducts.sqlserver, q::kInStock.sqlserver, q::kElectricUsedModels},
};

const sql::Statement* model_statement(Variant variant, std::string_view ptype_filter,
                                      std::string_view stock_filter) {
    for (const ModelQuery& m : kModelQueries) {
        if (m.variant == variant && m.ptype_filter == ptype_filter && m.stock_filter == stock_filter) {
            return &m.statement;
        }
    }
    return nullptr;
}

// Columns in the select-list order of the model query; TECH_REF and PRODUCT_NUM are not kept.
std::optional<MotorcycleFuel> read_model(const sql::Row& row) {
    sql::RowReader r(row);
    MotorcycleFuel m;
    m.PtNo = r.text();
    m.PdStatus = r.text();
    m.PdImg = r.text();
    m.FmlStatus = r.text();
    m.PtName = r.text();
    r.skip();  // TECH_REF
    m.Count = r.integer();
    r.skip();  // PRODUCT_NUM
    m.BrandNo = r.text();
    m.BrandName = r.text();
    m.SerieNo = r.text();
    m.FmlNo = r.text();
    m.ModelFName = r.text();
    m.ProductTechName = r.text();
    m.ModelName = r.text();
    m.Price = r.number();
    if (!r.ok()) return std::nullopt;
    m.BrandLogo = catalogue::get_brand_logo(m.BrandName);
    return m;
}

// The query orders the rows by brand code only; within one brand they come in whatever
// order the database's plan gives, which may change from one view to the next. They are
// put in one fixed order here (family code, model code, then the other fields, by bytes),
// so families and models keep their places on the pages, on every database.
void in_fixed_order_within_brands(std::vector<MotorcycleFuel>& models) {
    auto key = [](const MotorcycleFuel& m) {
        return std::tie(m.FmlNo, m.ProductTechName, m.ModelName, m.Price, m.Count, m.BrandName, m.ModelFName, m.PtNo,
                        m.PtName, m.PdStatus, m.PdImg, m.FmlStatus);
    };
    for (auto begin = models.begin(); begin != models.end();) {
        auto end = std::find_if(begin, models.end(), [&](const MotorcycleFuel& m) { return m.BrandNo != begin->BrandNo; });
        std::sort(begin, end, [&](const MotorcycleFuel& a, const MotorcycleFuel& b) { return key(a) < key(b); });
        begin = end;
    }
}

std::vector<std::string> read_brands(sql::Pool& db, const sql::Statement& statement) {
    std::vector<std::string> brands;
    auto rows = db.query(statement);
    if (!rows.ok()) return brands;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        r.skip();  // BRAND_NO
        std::string name = r.text();
        if (r.ok()) brands.push_back(std::move(name));
    }
    return brands;
}

std::vector<ProductTypeEntry> read_product_types(sql::Pool& db) {
    std::vector<ProductTypeEntry> types;
    auto rows = db.query(q::kProductTypes);
    if (!rows.ok()) return types;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        std::string code = r.text();
        std::string name = r.text();
        if (r.ok()) types.push_back({{"PT_NO", std::move(code)}, {"PT_NAME", std::move(name)}});
    }
    return types;
}

sql::Result<CatalogueResult> fetch(sql::Pool& db, Variant variant, std::string_view ptype_filter,
                                   std::string_view stock_filter) {
    const sql::Statement* statement = model_statement(variant, ptype_filter, stock_filter);
    if (statement == nullptr) {
        return sql::Error{"the catalogue has no query for the filters \"" + std::string(ptype_filter) + "\" and \"" +
                              std::string(stock_filter) + "\"",
                          ""};
    }
    auto rows = db.query(*statement);
    if (!rows.ok()) return rows.error();

    CatalogueResult result;
    result.Motorcycles.reserve(rows.value().size());
    for (const sql::Row& row : rows.value()) {
        if (auto model = read_model(row)) result.Motorcycles.push_back(std::move(*model));
    }
    in_fixed_order_within_brands(result.Motorcycles);
    result.Brands = read_brands(db, variant == Variant::Fuel ? q::kFuelBrands : q::kElectricBrands);
    result.ProductTypes = read_product_types(db);
    result.BrandGroups = group_by_brand_and_family(result.Motorcycles, result.Brands);
    return result;
}

}  // namespace

sql::Result<CatalogueResult> fetch_motorcycle_fuel_data(sql::Pool& db, std::string_view ptypeFilter,
                                                     std::string_view stockFilter) {
    return fetch(db, Variant::Fuel, ptypeFilter, stockFilter);
}

sql::Result<CatalogueResult> fetch_motorcycle_ev_data(sql::Pool& db, std::string_view ptypeFilter,
                                                   std::string_view stockFilter) {
    return fetch(db, Variant::Electric, ptypeFilter, stockFilter);
}

sql::Result<CatalogueResult> get_motorcycle_fuel_data(sql::Pool& db) {
    return fetch_motorcycle_fuel_data(db, kNewProductFilter, kAnyStockFilter);
}

sql::Result<CatalogueResult> get_used_motorcycle_fuel_data(sql::Pool& db) {
    return fetch_motorcycle_fuel_data(db, kUsedProductFilter, kInStockFilter);
}

sql::Result<CatalogueResult> get_motorcycle_ev_data(sql::Pool& db) {
    return fetch_motorcycle_ev_data(db, kNewProductFilter, kAnyStockFilter);
}

sql::Result<CatalogueResult> get_used_motorcycle_ev_data(sql::Pool& db) {
    return fetch_motorcycle_ev_data(db, kUsedProductFilter, kInStockFilter);
}

sql::Result<bool> has_product(sql::Pool& db, bool electric, bool used, std::string_view brand_no,
                              std::string_view tech_name) {
    // The series and product kinds of the model query's fixed filters.
    auto rows = db.query(q::kProductExists, {std::string(brand_no), std::string(tech_name),
                                             electric ? "039" : "002", used ? "R" : "N"});
    if (!rows.ok()) return rows.error();
    return !rows.value().empty();
}

std::vector<BrandGroup> group_by_brand_and_family(const std::vector<MotorcycleFuel>& models,
                                              const std::vector<std::string>& brands) {
    std::map<brandFamilyKey, std::vector<MotorcycleFuel>> models_of;
    std::vector<brandFamilyKey> family_order;
    for (const MotorcycleFuel& m : models) {
        auto [it, is_new] = models_of.try_emplace(brandFamilyKey::of(m));
        if (is_new) family_order.push_back(it->first);
        it->second.push_back(m);
    }

    std::map<std::string, std::vector<FamilyGroup>> families_of;
    for (const brandFamilyKey& key : family_order) {
        FamilyGroup group;
        group.FamilyName = key.Family;
        group.Motorcycles = std::move(models_of[key]);
        families_of[key.Brand].push_back(std::move(group));
    }

    // A brand named twice in the list (two ERP codes with one name) still gets one group,
    // so no model is listed twice.
    std::vector<BrandGroup> groups;
    for (const std::string& brand : brands) {
        auto it = families_of.find(brand);
        if (it == families_of.end()) continue;
        groups.push_back({brand, std::move(it->second)});
        families_of.erase(it);
    }
    return groups;
}

}  // namespace catalogue
