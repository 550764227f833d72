// The catalogue query: the statement of each listing, its rows read into models by their
// columns' names, and the brand list and product types as a reader gathers them.
#include "catalogue/catalogue.hpp"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "catalogue/brand_logo.hpp"
#include "catalogue/catalogue_sql.hpp"
#include "sql/record.hpp"

namespace catalogue {
namespace {

namespace q = sql_text;

// One row of the model query, by its columns' names. TECH_REF and PRODUCT_NUM fill nothing.
struct ModelRow {
    std::string PT_NO, PD_STATUS, PD_IMG, FML_STATUS, PT_NAME;
    std::int64_t cnt1 = 0;
    std::string BRAND_NO, BRAND_NAME, SERIE_NO, FML_NO, FML_NAME, PRODUCT_TECHNAME, PRODUCT_NAME1;
    double STD_SALEPRICE = 0;
};
TARVO_RECORD(ModelRow, PT_NO, PD_STATUS, PD_IMG, FML_STATUS, PT_NAME, cnt1, BRAND_NO, BRAND_NAME, SERIE_NO, FML_NO,
             FML_NAME, PRODUCT_TECHNAME, PRODUCT_NAME1, STD_SALEPRICE)

// One row of a brand list; only the name is used.
struct BrandRow {
    std::string BRAND_NAME;
};
TARVO_RECORD(BrandRow, BRAND_NAME)

struct ProductTypeRow {
    std::string PT_NO, PT_NAME;
};
TARVO_RECORD(ProductTypeRow, PT_NO, PT_NAME)

// The values of the product lookup, as the product table names them.
struct ProductKey {
    std::string BRAND_NO, PRODUCT_TECHNAME, SERIE_NO, PTYPE_NO;
};
TARVO_RECORD(ProductKey, BRAND_NO, PRODUCT_TECHNAME, SERIE_NO, PTYPE_NO)

const sql::Statement& model_statement(Listing listing) {
    const bool fuel = listing.variant == Variant::fuel;
    if (listing.filter == Filter::used_in_stock) return fuel ? q::kFuelUsedModels : q::kElectricUsedModels;
    return fuel ? q::kFuelNewModels : q::kElectricNewModels;
}

// The series and product kind a listing's model query filters by.
std::string_view series_of(Variant variant) { return variant == Variant::fuel ? "002" : "039"; }
std::string_view product_kind_of(Filter filter) { return filter == Filter::new_models ? "N" : "R"; }

MotorcycleFuel model_of(ModelRow&& row) {
    MotorcycleFuel m;
    m.PtNo = std::move(row.PT_NO);
    m.PtName = std::move(row.PT_NAME);
    m.PdImg = std::move(row.PD_IMG);
    m.PdStatus = std::move(row.PD_STATUS);
    m.FmlStatus = std::move(row.FML_STATUS);
    m.Count = row.cnt1;
    m.BrandNo = std::move(row.BRAND_NO);
    m.ProductTechName = std::move(row.PRODUCT_TECHNAME);
    m.ModelFName = std::move(row.FML_NAME);
    m.FmlNo = std::move(row.FML_NO);
    m.BrandName = std::move(row.BRAND_NAME);
    m.ModelName = std::move(row.PRODUCT_NAME1);
    m.Price = row.STD_SALEPRICE;
    m.SerieNo = std::move(row.SERIE_NO);
    m.BrandLogo = get_brand_logo(m.BrandName);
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

std::vector<std::string> read_brands(sql::Pool& db, Variant variant) {
    std::vector<std::string> brands;
    auto rows = db.query(variant == Variant::fuel ? q::kFuelBrands : q::kElectricBrands);
    if (!rows.ok()) return brands;
    for (BrandRow& row : sql::read_all<BrandRow>(rows.value())) brands.push_back(std::move(row.BRAND_NAME));
    return brands;
}

std::vector<ProductTypeEntry> read_product_types(sql::Pool& db) {
    std::vector<ProductTypeEntry> types;
    auto rows = db.query(q::kProductTypes);
    if (!rows.ok()) return types;
    for (ProductTypeRow& row : sql::read_all<ProductTypeRow>(rows.value())) {
        types.push_back({{"PT_NO", std::move(row.PT_NO)}, {"PT_NAME", std::move(row.PT_NAME)}});
    }
    return types;
}

}  // namespace

sql::Result<CatalogueResult> fetch(sql::Pool& db, Listing listing, Gather gather) {
    auto rows = db.query(model_statement(listing));
    if (!rows.ok()) return rows.error();

    CatalogueResult result;
    std::vector<ModelRow> models = sql::read_all<ModelRow>(rows.value());
    result.Motorcycles.reserve(models.size());
    for (ModelRow& row : models) result.Motorcycles.push_back(model_of(std::move(row)));
    in_fixed_order_within_brands(result.Motorcycles);
    if (gather == Gather::models) return result;
    result.Brands = read_brands(db, listing.variant);
    if (gather == Gather::everything) result.ProductTypes = read_product_types(db);
    result.BrandGroups = group_by_brand_and_family(result.Motorcycles, result.Brands);
    return result;
}

sql::Result<bool> has_product(sql::Pool& db, Listing listing, std::string_view brand_no, std::string_view tech_name) {
    const ProductKey key{std::string(brand_no), std::string(tech_name), std::string(series_of(listing.variant)),
                         std::string(product_kind_of(listing.filter))};
    auto rows = db.query(q::kProductExists, key);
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
