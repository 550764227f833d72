// The content counts of the back office's start page: entries the home page shows.
#pragma once

#include "sql/statement.hpp"

namespace dashboard::sql_text {

// Open promotions, and open or pinned news, by the home page's own conditions.
inline const sql::Statement kOpenContent = sql::registered({
    .name = "dashboard.open_content",
    .sqlserver = "SELECT "
                 "(SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS "
                 "WHERE PN_STATUSCLOSE = 'O' AND PN_STATUS = 'P'), "
                 "(SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS "
                 "WHERE PN_STATUSCLOSE IN ('O', 'P') AND PN_STATUS IN ('PN','S','ON'))",
    .sqlite = "SELECT "
              "(SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS "
              "WHERE PN_STATUSCLOSE = 'O' AND PN_STATUS = 'P'), "
              "(SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS "
              "WHERE PN_STATUSCLOSE IN ('O', 'P') AND PN_STATUS IN ('PN','S','ON'))",
    .types = {},
});

}  // namespace dashboard::sql_text
