// The branch locator's queries (read into branches.hpp's Province and Branch).
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace public_site::sql_text {

// The provinces in which the dealer has branches.
inline const sql::Statement kProvinces = sql::registered({
    .name = "branches.provinces",
    .sqlserver = "SELECT PR_CODE, PR_NAME FROM TARVODB.dbo.PROV "
                 "WHERE PR_CODE IN ('13','30','31','32','36','39','40','41','42','44','46') ORDER BY PR_NAME",
    .sqlite = "SELECT PR_CODE, PR_NAME FROM TARVODB.PROV "
              "WHERE PR_CODE IN ('13','30','31','32','36','39','40','41','42','44','46') ORDER BY PR_NAME COLLATE THAI",
});

// The complete branches of every province the locator offers, for the page's structured
// data (each branch as a local business of the dealer).
inline const sql::Statement kBranchesOfAllProvinces = sql::registered({
    .name = "branches.of_all_provinces",
    .sqlserver = "SELECT PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n AS GPS_N, gps_e AS GPS_E FROM TARVODB.dbo.BRANCH "
                 "WHERE PR_CODE IN ('13','30','31','32','36','39','40','41','42','44','46') AND MOBILE IS NOT NULL "
                 "AND gps_n IS NOT NULL AND gps_e IS NOT NULL AND ADDRESS IS NOT NULL ORDER BY PR_CODE, BR_NAME",
    .sqlite = "SELECT PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n AS GPS_N, gps_e AS GPS_E FROM TARVODB.BRANCH "
              "WHERE PR_CODE IN ('13','30','31','32','36','39','40','41','42','44','46') AND MOBILE IS NOT NULL "
              "AND gps_n IS NOT NULL AND gps_e IS NOT NULL AND ADDRESS IS NOT NULL ORDER BY PR_CODE, BR_NAME COLLATE THAI",
});

// The complete branches of one province, the province code as the visitor sent it.
inline const sql::Statement kBranchesOfProvince = sql::registered({
    .name = "branches.of_province",
    .sqlserver = "SELECT PR_CODE, BR_NAME, ADDRESS, MOBILE, gps_n AS GPS_N, gps_e AS GPS_E FROM TARVODB.dbo.BRANCH "
                 "WHERE PR_CODE = @PR_CODE AND MOBILE IS NOT NULL AND gps_n IS NOT NULL AND gps_e IS NOT NULL "
                 "AND ADDRESS IS NOT NULL",
    .types = {sqlserver_columns::TARVODB::BRANCH::PR_CODE},
});

}  // namespace public_site::sql_text
