// The public content pages' queries: every visible news item, promotion and video review
// for the paged lists and the sitemap, and one entry for its own page. Visible as on the
// home page: news open ("O") or pinned ("P") in the groups PN, S and ON; promotions open
// in group P; reviews shown ("O"). The SQLite texts are derived (they differ only by ".dbo.").
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace public_site::sql_text {

namespace entry = sqlserver_columns::CONFIG::NEWPXR_PROMOTION_NEWS;

#define TARVO_NEWS_VISIBLE "T1.PN_STATUSCLOSE IN ('O', 'P') AND T1.PN_STATUS IN ('PN','S','ON')"
#define TARVO_PROMOTION_VISIBLE "T1.PN_STATUSCLOSE = 'O' AND T1.PN_STATUS = 'P'"
// The columns of content_pages.cpp's EntryRow.
#define TARVO_ENTRY_COLUMNS                                                                                        \
    "T1.PN_ID, T1.PN_NAME, T1.PN_DETAIL, T1.PN_IMG_1, T1.PN_IMG_2, T1.PN_IMG_3, T1.PN_IMG_4, T1.PN_ALLDETAIL_1, " \
    "T1.PN_ALLDETAIL_2, T1.PN_ALLDETAIL_3, T1.PN_ALLDETAIL_4, T1.PN_DATE, T1.PN_TIME, T4.PNT_TYPENAME, "          \
    "T1.PN_DATEEDIT, T1.PN_TIMEEDIT"
#define TARVO_ENTRY_TABLES                                 \
    " FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS T1 "           \
    "LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE "

// Every visible news item, newest first.
inline const sql::Statement kAllNews = sql::registered({
    .name = "content.all_news",
    .sqlserver = "SELECT " TARVO_ENTRY_COLUMNS TARVO_ENTRY_TABLES "WHERE " TARVO_NEWS_VISIBLE " ORDER BY T1.PN_ID DESC",
});

// One visible news item.
inline const sql::Statement kNewsItem = sql::registered({
    .name = "content.news_item",
    .sqlserver = "SELECT " TARVO_ENTRY_COLUMNS TARVO_ENTRY_TABLES "WHERE T1.PN_ID = @PN_ID AND " TARVO_NEWS_VISIBLE,
    .types = {entry::PN_ID},
});

// Every open promotion, the last edited first (as the home page orders them).
inline const sql::Statement kAllPromotions = sql::registered({
    .name = "content.all_promotions",
    .sqlserver = "SELECT " TARVO_ENTRY_COLUMNS TARVO_ENTRY_TABLES "WHERE " TARVO_PROMOTION_VISIBLE
                 " ORDER BY T1.PN_DATEEDIT DESC, T1.PN_TIMEEDIT DESC, T1.PN_ID DESC",
});

// One open promotion.
inline const sql::Statement kPromotion = sql::registered({
    .name = "content.promotion",
    .sqlserver = "SELECT " TARVO_ENTRY_COLUMNS TARVO_ENTRY_TABLES "WHERE T1.PN_ID = @PN_ID AND " TARVO_PROMOTION_VISIBLE,
    .types = {entry::PN_ID},
});

#undef TARVO_ENTRY_TABLES
#undef TARVO_ENTRY_COLUMNS
#undef TARVO_PROMOTION_VISIBLE
#undef TARVO_NEWS_VISIBLE

// Every shown video review, newest first (content_pages.cpp's ReviewRow).
inline const sql::Statement kAllReviews = sql::registered({
    .name = "content.all_reviews",
    .sqlserver = "SELECT T1.PR_ID, T1.PR_NAME, T1.PR_DETAIL, T1.PR_URL, T1.PR_DATE, T1.PR_TIME, T2.PNT_TYPENAME "
                 "FROM CONFIG.dbo.NEWPXR_PRODUCT_REVIEW T1 "
                 "LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T2 ON T1.PR_TYPE = T2.PNT_TYPE "
                 "WHERE T1.PR_STATUS = 'O' ORDER BY T1.PR_ID DESC",
});

}  // namespace public_site::sql_text
