// The two brand menus of every page: fuel-motorcycle brands and electric-motorcycle brands.
#pragma once

#include <string>

#include "catalogue/catalogue_sql.hpp"  // the fuel brand codes the menu leaves out, as the catalogue does
#include "sql/statement.hpp"

namespace rendering::sql_text {

using catalogue::sql_text::kExcludedFuelBrandCodes;

// Fuel brands (series 002) in alphabetical order of the trimmed name.
inline const sql::Statement kNavbarBrands = sql::registered({
    .name = "navbar.brands",
    .sqlserver = std::string("SELECT RTRIM(BRAND_NAME) as BRAND_NAME FROM TARVODB.dbo.product_basebrand "
                             "WHERE serie_no = '002' AND BRAND_NO NOT IN (") +
                 kExcludedFuelBrandCodes + ") ORDER BY BRAND_NAME",
    .sqlite = std::string("SELECT RTRIM(BRAND_NAME) AS BRAND_NAME FROM TARVODB.product_basebrand "
                          "WHERE serie_no = '002' AND BRAND_NO NOT IN (") +
              kExcludedFuelBrandCodes + ") ORDER BY BRAND_NAME COLLATE THAI",
    .types = {},
});

// Electric brands (series 039 products with a positive price), cheapest model first.
// SQL Server groups names that differ only in trailing blanks together; the SQLite text
// groups by the trimmed name so that a brand still comes out once. SQLite also takes the
// cheapest price per brand code before the join: the same minimum per name, without
// joining every product row to the brand table (this menu is on every page).
inline const sql::Statement kNavbarEVBrands = sql::registered({
    .name = "navbar.ev_brands",
    .sqlserver = "SELECT RTRIM(b.BRAND_NAME) as BRAND_NAME, MIN(a.STD_SALEPRICE) as MIN_PRICE "
                 "FROM TARVODB.dbo.PRODUCT_PRODUCTDATA a "
                 "JOIN TARVODB.dbo.product_basebrand b ON a.BRAND_NO = b.BRAND_NO "
                 "WHERE a.SERIE_NO = '039' AND a.STD_SALEPRICE > 0 "
                 "GROUP BY b.BRAND_NAME ORDER BY MIN_PRICE",
    .sqlite = "SELECT RTRIM(b.BRAND_NAME) AS BRAND_NAME, MIN(a.MIN_PRICE) AS MIN_PRICE "
              "FROM (SELECT BRAND_NO, MIN(STD_SALEPRICE) AS MIN_PRICE FROM TARVODB.PRODUCT_PRODUCTDATA "
              "WHERE SERIE_NO = '039' AND STD_SALEPRICE > 0 GROUP BY BRAND_NO) a "
              "JOIN TARVODB.product_basebrand b ON a.BRAND_NO = b.BRAND_NO "
              "GROUP BY RTRIM(b.BRAND_NAME) ORDER BY MIN_PRICE",
    .types = {},
});

}  // namespace rendering::sql_text
