// The readiness probe's statements: one row, if there is any, of a table in each database
// the pages read, so that a database that is offline, a table that is gone or a login that
// lost its rights shows as not ready. Neither orders its rows: each reads the first page
// of whatever the server finds cheapest (an index), however large the table.
#pragma once

#include "sql/statement.hpp"

namespace operations::sql_text {

// The ERP's product table, which every catalogue page and model page reads.
inline const sql::Statement kReadyErp = sql::registered({
    .name = "operations.ready_erp",
    .sqlserver = "SELECT TOP 1 BRAND_NO FROM TARVODB.dbo.PRODUCT_PRODUCTDATA",
    .sqlite = "SELECT BRAND_NO FROM TARVODB.PRODUCT_PRODUCTDATA LIMIT 1",
});

// The site's own settings of the models, read with it.
inline const sql::Statement kReadyConfig = sql::registered({
    .name = "operations.ready_config",
    .sqlserver = "SELECT TOP 1 PRODUCT_TECHNAME FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE",
    .sqlite = "SELECT PRODUCT_TECHNAME FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE LIMIT 1",
});

}  // namespace operations::sql_text
