// The picture names the site's rows refer to: model pictures, and the pictures of
// promotions and news.
#pragma once

#include "sql/statement.hpp"

namespace operations::sql_text {

inline const sql::Statement kModelPictures = sql::registered({
    .name = "operations.model_pictures",
    .sqlserver = "SELECT PD_IMG FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE WHERE PD_IMG IS NOT NULL",
    .sqlite = "SELECT PD_IMG FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE WHERE PD_IMG IS NOT NULL",
    .types = {},
});

inline const sql::Statement kEntryPictures = sql::registered({
    .name = "operations.entry_pictures",
    .sqlserver = "SELECT PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4 FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS",
    .sqlite = "SELECT PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4 FROM CONFIG.NEWPXR_PROMOTION_NEWS",
    .types = {},
});

}  // namespace operations::sql_text
