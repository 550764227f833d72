// The home page's queries (read by home_page.cpp's row records): the latest news, the
// latest published video reviews and the most recently edited open promotions.
#pragma once

#include "sql/statement.hpp"

namespace public_site::sql_text {

// The three latest news items that are open ("O") or pinned ("P"), with their type's name.
inline const sql::Statement kLatestNews = sql::registered({
    .name = "home.latest_news",
    .sqlserver = "SELECT TOP 3 T1.PN_ID, T1.PN_NAME, T1.PN_DETAIL, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, "
                 "T4.PNT_TYPENAME, T1.PN_DATEEDIT "
                 "FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS T1 "
                 "LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE "
                 "WHERE T1.PN_STATUSCLOSE IN ('O', 'P') AND T1.PN_STATUS IN ('PN','S','ON') "
                 "ORDER BY T1.PN_ID DESC",
    .sqlite = "SELECT T1.PN_ID, T1.PN_NAME, T1.PN_DETAIL, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, "
              "T4.PNT_TYPENAME, T1.PN_DATEEDIT "
              "FROM CONFIG.NEWPXR_PROMOTION_NEWS T1 "
              "LEFT JOIN CONFIG.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE "
              "WHERE T1.PN_STATUSCLOSE IN ('O', 'P') AND T1.PN_STATUS IN ('PN','S','ON') "
              "ORDER BY T1.PN_ID DESC LIMIT 3",
});

// The three latest reviews shown on the home page.
inline const sql::Statement kLatestVideoReviews = sql::registered({
    .name = "home.latest_video_reviews",
    .sqlserver = "SELECT TOP 3 T1.PR_ID, T1.PR_NAME, T1.PR_DETAIL, T1.PR_URL, T1.PR_STATUS, T1.PR_DATE, "
                 "T1.PR_TIME, T2.PNT_TYPENAME "
                 "FROM CONFIG.dbo.NEWPXR_PRODUCT_REVIEW T1 "
                 "LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T2 ON T1.PR_TYPE = T2.PNT_TYPE "
                 "WHERE T1.PR_STATUS = 'O' "
                 "ORDER BY T1.PR_ID DESC",
    .sqlite = "SELECT T1.PR_ID, T1.PR_NAME, T1.PR_DETAIL, T1.PR_URL, T1.PR_STATUS, T1.PR_DATE, "
              "T1.PR_TIME, T2.PNT_TYPENAME "
              "FROM CONFIG.NEWPXR_PRODUCT_REVIEW T1 "
              "LEFT JOIN CONFIG.NEWPXR_PN_TYPE T2 ON T1.PR_TYPE = T2.PNT_TYPE "
              "WHERE T1.PR_STATUS = 'O' "
              "ORDER BY T1.PR_ID DESC LIMIT 3",
});

// The four open promotions edited last (edit date, then edit time, as stored texts).
inline const sql::Statement kLatestPromotions = sql::registered({
    .name = "home.latest_promotions",
    .sqlserver = "SELECT TOP 4 PN_ID, PN_NAME, PN_IMG_1, PN_STATUS "
                 "FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS "
                 "WHERE PN_STATUSCLOSE = 'O' AND PN_STATUS = 'P' "
                 "ORDER BY PN_DATEEDIT DESC, PN_TIMEEDIT DESC",
    .sqlite = "SELECT PN_ID, PN_NAME, PN_IMG_1, PN_STATUS "
              "FROM CONFIG.NEWPXR_PROMOTION_NEWS "
              "WHERE PN_STATUSCLOSE = 'O' AND PN_STATUS = 'P' "
              "ORDER BY PN_DATEEDIT DESC, PN_TIMEEDIT DESC LIMIT 4",
});

}  // namespace public_site::sql_text
