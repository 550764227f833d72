// The statements that act on existing entries: picture 1, publication state, corrections,
// removal.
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

// Opens ("O") or closes ("C") an entry.
inline const sql::Statement kStateUpdate = sql::registered({
    .name = "promotions.state_update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_STATUSCLOSE = @status WHERE PN_ID = @id",
    .types = {entry::PN_STATUSCLOSE, entry::PN_ID},
});

// A correction of what was published: @p1 title, @p2 date and @p3 time as the form's texts
// (converted by the statement), @p4 publication state, @p5 editor, @p6 edit date and @p7
// edit time as sent, @p8 the entry id (integer).
inline const sql::Statement kEntryUpdate = sql::registered({
    .name = "promotions.entry_update",
    .sqlserver =
        "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_NAME = @p1, PN_DATE = @p2, PN_TIME = @p3,"
        " PN_STATUSCLOSE = @p4, US_NAMEEDIT = @p5, PN_DATEEDIT = @p6, PN_TIMEEDIT = @p7 WHERE PN_ID = @p8",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS SET PN_NAME = @p1, PN_DATE = to_date(@p2), PN_TIME = to_time(@p3),"
        " PN_STATUSCLOSE = @p4, US_NAMEEDIT = @p5, PN_DATEEDIT = @p6, PN_TIMEEDIT = @p7 WHERE PN_ID = @p8",
    .types = {entry::PN_NAME, sql::kTextAsSent, sql::kTextAsSent, entry::PN_STATUSCLOSE, entry::US_NAMEEDIT,
              entry::PN_DATEEDIT, entry::PN_TIMEEDIT, entry::PN_ID},
});

// @p1 the entry id (integer).
inline const sql::Statement kEntryDelete = sql::registered({
    .name = "promotions.entry_delete",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS WHERE PN_ID = @p1",
    .sqlite = "DELETE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = @p1",
    .types = {entry::PN_ID},
});

}  // namespace promotions::sql_text
