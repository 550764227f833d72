// The statements that act on existing entries: picture 1, publication state, corrections,
// removal.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace promotions::sql_text {

namespace entry = sqlserver_columns::CONFIG::NEWPXR_PROMOTION_NEWS;

// The picture's file name and the entry id as the client sent it (text): the database
// converts it for the comparison, so an id that is not a number fails.
inline const sql::Statement kPictureUpdate = sql::registered({
    .name = "promotions.picture_update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_IMG_1 = @PN_IMG_1 WHERE PN_ID = @PN_ID",
    .sqlite = "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS SET PN_IMG_1 = @PN_IMG_1 WHERE PN_ID = to_int(@PN_ID)",
    .types = {entry::PN_IMG_1, sql::kTextAsSent},
});

// Opens ("O") or closes ("C") an entry.
inline const sql::Statement kStateUpdate = sql::registered({
    .name = "promotions.state_update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_STATUSCLOSE = @status WHERE PN_ID = @id",
    .types = {entry::PN_STATUSCLOSE, entry::PN_ID},
});

// A correction of what was published: the title, the date and time as the form's texts
// (converted by the statement), the publication state, the editor, the edit date and time
// as sent, and the entry id (integer).
inline const sql::Statement kEntryUpdate = sql::registered({
    .name = "promotions.entry_update",
    .sqlserver =
        "UPDATE CONFIG.dbo.NEWPXR_PROMOTION_NEWS SET PN_NAME = @PN_NAME, PN_DATE = @PN_DATE, PN_TIME = @PN_TIME,"
        " PN_STATUSCLOSE = @PN_STATUSCLOSE, US_NAMEEDIT = @US_NAMEEDIT, PN_DATEEDIT = @PN_DATEEDIT,"
        " PN_TIMEEDIT = @PN_TIMEEDIT WHERE PN_ID = @PN_ID",
    .sqlite =
        "UPDATE CONFIG.NEWPXR_PROMOTION_NEWS SET PN_NAME = @PN_NAME, PN_DATE = to_date(@PN_DATE),"
        " PN_TIME = to_time(@PN_TIME), PN_STATUSCLOSE = @PN_STATUSCLOSE, US_NAMEEDIT = @US_NAMEEDIT,"
        " PN_DATEEDIT = @PN_DATEEDIT, PN_TIMEEDIT = @PN_TIMEEDIT WHERE PN_ID = @PN_ID",
    .types = {entry::PN_NAME, sql::kTextAsSent, sql::kTextAsSent, entry::PN_STATUSCLOSE, entry::US_NAMEEDIT,
              entry::PN_DATEEDIT, entry::PN_TIMEEDIT, entry::PN_ID},
});

// The entry id (integer).
inline const sql::Statement kEntryDelete = sql::registered({
    .name = "promotions.entry_delete",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS WHERE PN_ID = @PN_ID",
    .types = {entry::PN_ID},
});

}  // namespace promotions::sql_text
