// The catalogue's statements: the model query of fuel and electric motorcycles in its four
// fixed variants, the two brand lists, the product types and the lookup of one product.
//
// The model query has one place at the end of its WHERE clause for a product-kind filter
// and a stock filter. Only the fragments below ever go there (catalogue.cpp picks the
// statement of a listing), so each of the four texts they can make is a fixed statement,
// registered like any other.
//
// The excluded Thai words are N'...' literals in the SQL Server texts, so they keep their
// letters whatever code page the database's collation has.
//
// How the SQLite texts keep SQL Server's rows:
// - two-part names, IFNULL for ISNULL, plain literals for N'...';
// - the stock count is taken per product row before the other joins instead of as a
//   grouped derived table (see products_with_stock_sqlite);
// - key and code columns are COLLATE RTRIM in the embedded schema, so the joins and the
//   "<> ''" tests ignore trailing blanks as SQL Server's do; the name columns are not, so
//   their GROUP BY terms say COLLATE RTRIM where SQL Server would merge names that differ
//   only in trailing blanks;
// - names are ordered COLLATE THAI, the Thai dictionary order of a Thai SQL Server
//   collation (sql/sqlite/thai_order.hpp);
// - LIKE: SQLite's is case-insensitive for ASCII like the ERP's collation, compares Thai
//   byte for byte, and keeps trailing blanks significant as SQL Server does for NVARCHAR.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

#include <iterator>
#include <string>
#include <string_view>

namespace catalogue::sql_text {

// ERP brand codes that the fuel catalogue's brand list and the navbar's fuel menu leave out
// (brands the dealer does not sell as new fuel motorcycles).
inline constexpr char kExcludedFuelBrandCodes[] =
    "'AIM', 'AJ', 'EMB', 'JUM', 'LIO', 'MOD', 'SAG', 'SUR', 'TAD', 'TNT', 'TRM', 'TYT', 'YAD', 'PP', 'ELT', "
    "'VCA', 'ATV', 'SR', 'SUN', 'BST', 'ZIP', 'BAC', 'BEN', 'CGV', 'DIP', 'HAR', 'JRD', 'KWY', 'LIF', 'NKT', "
    "'ZON', 'SBI', 'SYM', 'TGR'";

// A fixed piece of SQL in both dialects.
struct Fragment {
    std::string_view sqlserver;
    std::string_view sqlite;
};

// Product kind: "N" new, "R" used.
inline constexpr Fragment kNewProducts{"PTYPE_NO LIKE 'N'", "PTYPE_NO LIKE 'N'"};
inline constexpr Fragment kUsedProducts{"PTYPE_NO LIKE 'R'", "PTYPE_NO LIKE 'R'"};
// Stock: every model, or only models with at least one serial-numbered unit.
inline constexpr Fragment kAnyStock{"", ""};
inline constexpr Fragment kInStock{"AND ISNULL(d.cnt1, 0) > 0", "AND IFNULL(a.cnt1, 0) > 0"};

namespace detail {

enum class Variant { Fuel, Electric };

// The brands whose products are fuel motorcycles of the catalogue.
inline constexpr std::string_view kFuelBrandSet =
    "BRAND_NO IN ('BAJ', 'CYC', 'GPX', 'HON', 'KTM', 'KWS', 'MTP', 'RYE', 'RYU', 'SCO', 'STL', 'SZK', 'VSP', 'YMH')";

inline constexpr std::string_view kElectricBrandCodes = "('AIM', 'EMB', 'MOD', 'SUR', 'TAD', 'YAD')";

// Words in a family or model name that keep a product out of the catalogue.
inline constexpr std::string_view kFuelExcludedWords[] = {"สามล้อ", "ไฟฟ้า", "ทดสอบ"};
inline constexpr std::string_view kElectricExcludedWords[] = {"สามล้อ", "ทดสอบ"};

struct DialectWords {
    sql::Dialect dialect;
    std::string_view db_tarvo;        // "TARVODB.dbo." or "TARVODB."
    std::string_view db_config;       // "CONFIG.dbo." or "CONFIG."
    std::string_view unicode;         // prefix of a literal holding Thai: "N" or ""
    std::string_view name_collation;  // "" or " COLLATE RTRIM" after a grouped name column
    std::string_view d_techname;      // the technical name of the stock count's units
    std::string_view d_cnt1;          // the stock count
    // After an ERP column compared with a website column: the two databases may have
    // different collations, which SQL Server refuses to compare without one named.
    std::string_view cross_database;
};

inline constexpr DialectWords kSqlServerWords{sql::Dialect::SqlServer, "TARVODB.dbo.", "CONFIG.dbo.", "N", "",
                                              "d.PRODUCT_TECHNAME", "d.cnt1", " COLLATE DATABASE_DEFAULT"};
inline constexpr DialectWords kSqliteWords{sql::Dialect::Sqlite, "TARVODB.", "CONFIG.", "", " COLLATE RTRIM",
                                           "a.D_PRODUCT_TECHNAME", "a.cnt1", ""};

// SQL Server: the stock count per serial-unit group (brand, technical name, name, price,
// and for electric models the family code), joined after the brand and family.
inline std::string stock_count_join_sqlserver(bool fuel, const std::string& tarvo) {
    return " LEFT OUTER JOIN (SELECT BRAND_NO, PRODUCT_TECHNAME, COUNT(PRODUCT_TECHNAME) as cnt1 FROM " + tarvo +
           "PRODUCT_VPRODUCTSERIAL GROUP BY BRAND_NO, PRODUCT_TECHNAME, PRODUCT_NAME1, STD_SALEPRICE" +
           (fuel ? "" : ", FML_NO") + ") d ON a.BRAND_NO = d.BRAND_NO AND a.PRODUCT_TECHNAME = d.PRODUCT_TECHNAME";
}

// SQLite: the same rows, counted per product row and serial-unit group before the other
// joins. SQLite can only scan a grouped derived table on the inner side of a join (the
// connections make no automatic indexes), which costs products x unit groups; joining the
// serial units themselves uses their index. A product without units keeps one row with a
// NULL count, as the outer join to d gives it.
inline std::string products_with_stock_sqlite(bool fuel, const std::string& tarvo, const std::string& serie) {
    return "(SELECT a.BRAND_NO, a.SERIE_NO, a.FML_NO, a.PRODUCT_TECHNAME, a.PRODUCT_NAME1, a.STD_SALEPRICE, "
           "a.PRODUCT_NUM, a.PTYPE_NO, s.PRODUCT_TECHNAME AS D_PRODUCT_TECHNAME, "
           "NULLIF(COUNT(s.PRODUCT_TECHNAME), 0) AS cnt1 FROM " + tarvo + "PRODUCT_PRODUCTDATA a"
           " LEFT OUTER JOIN " + tarvo + "PRODUCT_VPRODUCTSERIAL s"
           " ON a.BRAND_NO = s.BRAND_NO AND a.PRODUCT_TECHNAME = s.PRODUCT_TECHNAME"
           " WHERE a.SERIE_NO = " + serie + (fuel ? " AND a." + std::string(kFuelBrandSet) : std::string()) +
           " GROUP BY a.rowid, s.PRODUCT_NAME1 COLLATE RTRIM, s.STD_SALEPRICE" + (fuel ? "" : ", s.FML_NO") + ")";
}

inline std::string model_query(Variant variant, const DialectWords& w, std::string_view ptype_filter,
                               std::string_view stock_filter) {
    const bool fuel = variant == Variant::Fuel;
    const bool sqlserver = w.dialect == sql::Dialect::SqlServer;
    const std::string serie = fuel ? "'002'" : "'039'";
    const std::string fuel_brands = fuel ? " AND " + std::string(kFuelBrandSet) : "";
    const std::string tarvo(w.db_tarvo);
    const std::string config(w.db_config);
    const std::string coll(w.name_collation);
    const std::string d_techname(w.d_techname);
    const std::string d_cnt1(w.d_cnt1);
    const std::string erp(w.cross_database);

    std::string q = "SELECT f.PT_NO, f.PD_STATUS, f.PD_IMG, g.FML_STATUS, e.PT_NAME, RTRIM(" + d_techname +
                    ") AS TECH_REF, " + d_cnt1 +
                    ", SUM(a.PRODUCT_NUM) AS PRODUCT_NUM, RTRIM(a.BRAND_NO) AS BRAND_NO, b.BRAND_NAME, "
                    "RTRIM(a.SERIE_NO) AS SERIE_NO, RTRIM(a.FML_NO) AS FML_NO, c.FML_NAME, "
                    "RTRIM(a.PRODUCT_TECHNAME) AS PRODUCT_TECHNAME, RTRIM(a.PRODUCT_NAME1) AS PRODUCT_NAME1, "
                    "a.STD_SALEPRICE";
    q += " FROM " + (sqlserver ? tarvo + "PRODUCT_PRODUCTDATA" : products_with_stock_sqlite(fuel, tarvo, serie)) + " a";
    q += " LEFT OUTER JOIN (SELECT BRAND_NO, BRAND_NAME FROM " + tarvo + "product_basebrand WHERE SERIE_NO = " +
         serie + fuel_brands + ") b ON a.BRAND_NO = b.BRAND_NO";
    q += " LEFT OUTER JOIN (SELECT SERIE_NO, BRAND_NO, FML_NO, FML_NAME FROM " + tarvo +
         "PRODUCT_FAMILY WHERE SERIE_NO = " + serie + fuel_brands +
         ") c ON a.FML_NO = c.FML_NO AND a.BRAND_NO = c.BRAND_NO";
    if (sqlserver) q += stock_count_join_sqlserver(fuel, tarvo);
    q += " LEFT OUTER JOIN (SELECT PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, PD_IMG FROM " + config +
         "NEWPXR_PRODUCTDATAUPDATE) f ON f.PRODUCT_TECHNAME = a.PRODUCT_TECHNAME" + erp + " AND f.BRAND_NO = a.BRAND_NO" +
         erp + " AND f.SERIE_NO = a.SERIE_NO" + erp;
    q += " LEFT OUTER JOIN (SELECT BRAND_NO, FML_NO, SERIE_NO, FML_STATUS FROM " + config +
         "NEWPXR_PRODUCTDATAUPDATE_FML) g ON g.FML_NO = a.FML_NO" + erp + " AND g.BRAND_NO = a.BRAND_NO" + erp +
         " AND g.SERIE_NO = a.SERIE_NO" + erp;
    q += " LEFT OUTER JOIN (SELECT PT_NO, PT_NAME FROM " + config + "NEWPXR_PRODUCT_TYPE) e ON e.PT_NO = f.PT_NO";

    q += " WHERE a.SERIE_NO = " + serie;
    if (fuel) q += " AND a." + std::string(kFuelBrandSet);
    const std::string_view* words = fuel ? std::begin(kFuelExcludedWords) : std::begin(kElectricExcludedWords);
    const std::string_view* words_end = fuel ? std::end(kFuelExcludedWords) : std::end(kElectricExcludedWords);
    auto add_word_tests = [&](std::string_view column) {
        for (const std::string_view* word = words; word != words_end; ++word) {
            q += " AND " + std::string(column) + " NOT LIKE " + std::string(w.unicode) + "'%" + std::string(*word) +
                 "%'";
        }
    };
    add_word_tests("c.FML_NAME");
    add_word_tests("a.PRODUCT_NAME1");
    q += " AND a.STD_SALEPRICE NOT IN ('0')";
    if (fuel) q += " AND a.PRODUCT_TECHNAME <> '' AND a.FML_NO <> ''";
    q += " AND " + std::string(ptype_filter) + " " + std::string(stock_filter);

    q += " GROUP BY f.PT_NO, f.PD_STATUS, f.PD_IMG" + coll + ", g.FML_STATUS, e.PT_NAME" + coll + ", " + d_techname +
         ", " + d_cnt1 + ", a.BRAND_NO, b.BRAND_NAME" + coll + ", a.SERIE_NO, a.FML_NO, c.FML_NAME" + coll +
         ", a.PRODUCT_TECHNAME, a.PRODUCT_NAME1" + coll + ", a.STD_SALEPRICE";
    q += std::string(" ORDER BY a.BRAND_NO, b.BRAND_NAME") + (sqlserver ? "" : " COLLATE THAI");
    return q;
}

inline sql::Statement model_statement(std::string name, Variant variant, const Fragment& ptype,
                                      const Fragment& stock) {
    return sql::registered({
        .name = std::move(name),
        .sqlserver = model_query(variant, kSqlServerWords, ptype.sqlserver, stock.sqlserver),
        .sqlite = model_query(variant, kSqliteWords, ptype.sqlite, stock.sqlite),
        .types = {},
    });
}

}  // namespace detail

inline const sql::Statement kFuelNewModels =
    detail::model_statement("catalogue.fuel_models_new", detail::Variant::Fuel, kNewProducts, kAnyStock);
inline const sql::Statement kFuelUsedModels =
    detail::model_statement("catalogue.fuel_models_used", detail::Variant::Fuel, kUsedProducts, kInStock);
inline const sql::Statement kElectricNewModels =
    detail::model_statement("catalogue.ev_models_new", detail::Variant::Electric, kNewProducts, kAnyStock);
inline const sql::Statement kElectricUsedModels =
    detail::model_statement("catalogue.ev_models_used", detail::Variant::Electric, kUsedProducts, kInStock);

inline const sql::Statement kFuelBrands = sql::registered({
    .name = "catalogue.fuel_brands",
    .sqlserver = "SELECT BRAND_NO, BRAND_NAME FROM TARVODB.dbo.product_basebrand WHERE serie_no = '002' "
                 "AND BRAND_NO NOT IN (" + std::string(kExcludedFuelBrandCodes) + ") ORDER BY BRAND_NAME",
    .sqlite = "SELECT BRAND_NO, BRAND_NAME FROM TARVODB.product_basebrand WHERE serie_no = '002' "
              "AND BRAND_NO NOT IN (" + std::string(kExcludedFuelBrandCodes) +
              ") ORDER BY BRAND_NAME COLLATE THAI",
    .types = {},
});

inline const sql::Statement kElectricBrands = sql::registered({
    .name = "catalogue.ev_brands",
    .sqlserver = "SELECT BRAND_NO, BRAND_NAME FROM TARVODB.dbo.product_basebrand WHERE SERIE_NO = '039' "
                 "AND BRAND_NO IN " + std::string(detail::kElectricBrandCodes) + " ORDER BY BRAND_NAME",
    .sqlite = "SELECT BRAND_NO, BRAND_NAME FROM TARVODB.product_basebrand WHERE SERIE_NO = '039' "
              "AND BRAND_NO IN " + std::string(detail::kElectricBrandCodes) + " ORDER BY BRAND_NAME COLLATE THAI",
    .types = {},
});

// Whether the ERP has a product of a brand code and technical name in a series ("002" fuel,
// "039" electric) of a product kind ("N" new, "R" used), as the model query's rows have
// them: one seek of the product table's model index. A model page asks it before the model
// query, so an address of a model that does not exist costs no more than this.
inline const sql::Statement kProductExists = sql::registered({
    .name = "catalogue.product_exists",
    .sqlserver = "SELECT TOP 1 1 FROM TARVODB.dbo.PRODUCT_PRODUCTDATA "
                 "WHERE BRAND_NO = @BRAND_NO AND PRODUCT_TECHNAME = @PRODUCT_TECHNAME AND SERIE_NO = @SERIE_NO "
                 "AND PTYPE_NO LIKE @PTYPE_NO",
    .sqlite = "SELECT 1 FROM TARVODB.PRODUCT_PRODUCTDATA "
              "WHERE BRAND_NO = @BRAND_NO AND PRODUCT_TECHNAME = @PRODUCT_TECHNAME AND SERIE_NO = @SERIE_NO "
              "AND PTYPE_NO LIKE @PTYPE_NO LIMIT 1",
    .types = {sqlserver_columns::TARVODB::PRODUCT_PRODUCTDATA::BRAND_NO,
              sqlserver_columns::TARVODB::PRODUCT_PRODUCTDATA::PRODUCT_TECHNAME,
              sqlserver_columns::TARVODB::PRODUCT_PRODUCTDATA::SERIE_NO,
              sqlserver_columns::TARVODB::PRODUCT_PRODUCTDATA::PTYPE_NO},
});

inline const sql::Statement kProductTypes = sql::registered({
    .name = "catalogue.product_types",
    .sqlserver = "SELECT PT_NO, PT_NAME FROM CONFIG.dbo.NEWPXR_PRODUCT_TYPE ORDER BY PT_NAME",
    .sqlite = "SELECT PT_NO, PT_NAME FROM CONFIG.NEWPXR_PRODUCT_TYPE ORDER BY PT_NAME COLLATE THAI",
    .types = {},
});

}  // namespace catalogue::sql_text
