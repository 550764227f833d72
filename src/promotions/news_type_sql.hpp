// The news type lookup, shared by the news list and the product review page.
#pragma once

#include "sql/statement.hpp"

namespace promotions::sql_text {

inline const sql::Statement kNewsTypes = sql::registered({
    .name = "promotions.news_types",
    .sqlserver = "SELECT PNT_TYPE, PNT_TYPENAME FROM CONFIG.dbo.NEWPXR_PN_TYPE",
});

}  // namespace promotions::sql_text
