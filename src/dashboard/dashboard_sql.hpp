// The counts of the back office's start page beside the catalogue's: the entries the home
// page shows, and the enquiries nobody has followed up yet.
#pragma once

#include "sql/statement.hpp"

namespace dashboard::sql_text {

// Open promotions, and open or pinned news, by the home page's own conditions.
inline const sql::Statement kOpenContent = sql::registered({
    .name = "dashboard.open_content",
    .sqlserver = "SELECT "
                 "(SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS "
                 "WHERE PN_STATUSCLOSE = 'O' AND PN_STATUS = 'P') AS OPEN_PROMOTIONS, "
                 "(SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS "
                 "WHERE PN_STATUSCLOSE IN ('O', 'P') AND PN_STATUS IN ('PN','S','ON')) AS OPEN_NEWS",
    .types = {},
});

// New enquiries, as the enquiry list counts them (enquiries.count_new): not yet followed up,
// and not held back as likely spam.
inline const sql::Statement kNewEnquiries = sql::registered({
    .name = "dashboard.new_enquiries",
    .sqlserver = "SELECT COUNT(*) AS NEW_ENQUIRIES FROM CONFIG.dbo.NEWPXR_ENQUIRY "
                 "WHERE EQ_STATUS = 'N' AND EQ_SPAM IS NULL",
    .types = {},
});

}  // namespace dashboard::sql_text
