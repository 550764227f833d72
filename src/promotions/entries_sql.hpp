// The statements that act on existing entries: picture 1, publication state, removal.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace promotions::sql_text {

namespace entry = sqlserver_columns::CONFIG::NEWPXR_PROMOTION_NEWS;

// @p1 the picture's file name, @p2 the entry id as the client sent it (text): the
// database converts it for the comparison, so an id that is not a number fails.
inline const sql::Statement kPictureUpdate = sql::registered({
    .name = "promotions.picture_update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_IMG_1 = @p1 WHERE PN_ID = @p2",
    .sqlite = "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS SET PN_IMG_1 = @p1 WHERE PN_ID = to_int(@p2)",
    .types = {entry::PN_IMG_1, sql::kTextAsSent},
});

// @p1 the publication state, @p2 the entry id (integer).
inline const sql::Statement kStateUpdate = sql::registered({
    .name = "promotions.state_update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_STATUSCLOSE = @p1 WHERE PN_ID = @p2",
    .sqlite = "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS SET PN_STATUSCLOSE = @p1 WHERE PN_ID = @p2",
    .types = {entry::PN_STATUSCLOSE, entry::PN_ID},
});

// @p1 the entry id (integer).
inline const sql::Statement kEntryDelete = sql::registered({
    .name = "promotions.entry_delete",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS WHERE PN_ID = @p1",
    .sqlite = "DELETE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = @p1",
    .types = {entry::PN_ID},
});

}  // namespace promotions::sql_text
