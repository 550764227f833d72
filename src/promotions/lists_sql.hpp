// The queries of the back-office promotion and news lists (read by lists.cpp's row records).
#pragma once

#include "sql/statement.hpp"

namespace promotions::sql_text {

// Promotions, newest first, with the author's first name.
inline const sql::Statement kPromotionList = sql::registered({
    .name = "promotions.promotion_list",
    .sqlserver =
        "SELECT T1.PN_ID, T1.PN_NAME, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, T1.PN_STATUS, T1.PN_STATUSCLOSE,"
        " T1.US_NAME, T2.FNAME"
        " FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS T1"
        " LEFT JOIN TARVODB.dbo.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME COLLATE DATABASE_DEFAULT"
        " WHERE T1.PN_STATUS IN ('P')"
        " ORDER BY T1.PN_ID DESC",
    .sqlite =
        "SELECT T1.PN_ID, T1.PN_NAME, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, T1.PN_STATUS, T1.PN_STATUSCLOSE,"
        " T1.US_NAME, T2.FNAME"
        " FROM CONFIG.NEWPXR_PROMOTION_NEWS T1"
        " LEFT JOIN TARVODB.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME"
        " WHERE T1.PN_STATUS IN ('P')"
        " ORDER BY T1.PN_ID DESC",
});

// Every news group but the promotions' own code.
inline const sql::Statement kNewsGroups = sql::registered({
    .name = "promotions.news_groups",
    .sqlserver = "SELECT PNS_STATUS, PNS_STATUSNAME FROM CONFIG.dbo.NEWPXR_PN_STATUS WHERE PNS_STATUS NOT IN ('P')",
});

// News items of the three news groups, newest first, with author, group and type names.
inline const sql::Statement kNewsList = sql::registered({
    .name = "promotions.news_list",
    .sqlserver =
        "SELECT T1.PN_ID, T1.PN_NAME, T1.PN_DETAIL, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, T1.PN_ALLDETAIL_1,"
        " T1.PN_STATUS, T1.PN_TYPE, T1.PN_IMG_2, T1.PN_IMG_3, T1.PN_IMG_4, T1.PN_ALLDETAIL_2, T1.PN_ALLDETAIL_3,"
        " T1.PN_ALLDETAIL_4, T1.PN_STATUSCLOSE, T1.US_NAME,"
        " T3.PNS_STATUS, T3.PNS_STATUSNAME, T4.PNT_TYPE, T4.PNT_TYPENAME, T2.FNAME,"
        " T1.US_NAMEEDIT, T1.PN_DATEEDIT, T1.PN_TIMEEDIT"
        " FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS T1"
        " LEFT JOIN TARVODB.dbo.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME COLLATE DATABASE_DEFAULT"
        " LEFT JOIN CONFIG.dbo.NEWPXR_PN_STATUS T3 ON T1.PN_STATUS = T3.PNS_STATUS"
        " LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE"
        " WHERE T1.PN_STATUS IN ('PN','S','ON')"
        " ORDER BY T1.PN_ID DESC",
    .sqlite =
        "SELECT T1.PN_ID, T1.PN_NAME, T1.PN_DETAIL, T1.PN_IMG_1, T1.PN_DATE, T1.PN_TIME, T1.PN_ALLDETAIL_1,"
        " T1.PN_STATUS, T1.PN_TYPE, T1.PN_IMG_2, T1.PN_IMG_3, T1.PN_IMG_4, T1.PN_ALLDETAIL_2, T1.PN_ALLDETAIL_3,"
        " T1.PN_ALLDETAIL_4, T1.PN_STATUSCLOSE, T1.US_NAME,"
        " T3.PNS_STATUS, T3.PNS_STATUSNAME, T4.PNT_TYPE, T4.PNT_TYPENAME, T2.FNAME,"
        " T1.US_NAMEEDIT, T1.PN_DATEEDIT, T1.PN_TIMEEDIT"
        " FROM CONFIG.NEWPXR_PROMOTION_NEWS T1"
        " LEFT JOIN TARVODB.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME"
        " LEFT JOIN CONFIG.NEWPXR_PN_STATUS T3 ON T1.PN_STATUS = T3.PNS_STATUS"
        " LEFT JOIN CONFIG.NEWPXR_PN_TYPE T4 ON T1.PN_TYPE = T4.PNT_TYPE"
        " WHERE T1.PN_STATUS IN ('PN','S','ON')"
        " ORDER BY T1.PN_ID DESC",
});

}  // namespace promotions::sql_text
