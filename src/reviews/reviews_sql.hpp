// The statements of the product reviews: the back-office list and the four endpoints.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace reviews::sql_text {

namespace review = sqlserver_columns::CONFIG::NEWPXR_PRODUCT_REVIEW;

// Every review, newest first, with its author's first name and its type's name.
inline const sql::Statement kReviewList = sql::registered({
    .name = "reviews.list",
    .sqlserver = "SELECT T1.PR_ID, T1.PR_NAME, T1.PR_DETAIL, T1.PR_URL, T1.PR_STATUS, T1.US_NAME, T1.PR_DATE, "
                 "T1.PR_TIME, T1.PR_TYPE, T1.US_NAMEEDIT, T2.FNAME, T3.PNT_TYPENAME "
                 "FROM CONFIG.dbo.NEWPXR_PRODUCT_REVIEW T1 "
                 "LEFT JOIN TARVODB.dbo.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME COLLATE DATABASE_DEFAULT "
                 "LEFT JOIN CONFIG.dbo.NEWPXR_PN_TYPE T3 ON T1.PR_TYPE = T3.PNT_TYPE "
                 "ORDER BY T1.PR_ID DESC",
    .sqlite = "SELECT T1.PR_ID, T1.PR_NAME, T1.PR_DETAIL, T1.PR_URL, T1.PR_STATUS, T1.US_NAME, T1.PR_DATE, "
              "T1.PR_TIME, T1.PR_TYPE, T1.US_NAMEEDIT, T2.FNAME, T3.PNT_TYPENAME "
              "FROM CONFIG.NEWPXR_PRODUCT_REVIEW T1 "
              "LEFT JOIN TARVODB.EMPLOYEE T2 ON T1.US_NAME = T2.US_NAME "
              "LEFT JOIN CONFIG.NEWPXR_PN_TYPE T3 ON T1.PR_TYPE = T3.PNT_TYPE "
              "ORDER BY T1.PR_ID DESC",
});

// A new review: the form's texts, the author, and the date "YYYY-MM-DD" and time
// "HH:MM:SS" of the server's clock.
inline const sql::Statement kReviewInsert = sql::registered({
    .name = "reviews.insert",
    .sqlserver = "INSERT INTO CONFIG.dbo.NEWPXR_PRODUCT_REVIEW "
                 "(PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, PR_DATE, PR_TIME) "
                 "VALUES (@PR_NAME, @PR_DETAIL, @PR_URL, @PR_STATUS, @PR_TYPE, @US_NAME, @PR_DATE, @PR_TIME)",
    .sqlite = "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW "
              "(PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, PR_DATE, PR_TIME) "
              "VALUES (@PR_NAME, @PR_DETAIL, @PR_URL, @PR_STATUS, @PR_TYPE, @US_NAME, to_date(@PR_DATE), "
              "to_time(@PR_TIME))",
    .types = {review::PR_NAME, review::PR_DETAIL, review::PR_URL, review::PR_STATUS, review::PR_TYPE, review::US_NAME,
              review::PR_DATE, review::PR_TIME},
});

// A review's texts, type, status and editor; the id as the form sent it (a text that is
// not a whole number fails the statement).
inline const sql::Statement kReviewUpdate = sql::registered({
    .name = "reviews.update",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PRODUCT_REVIEW SET PR_NAME = @PR_NAME, PR_DETAIL = @PR_DETAIL, "
                 "PR_URL = @PR_URL, PR_STATUS = @PR_STATUS, PR_TYPE = @PR_TYPE, US_NAMEEDIT = @US_NAMEEDIT "
                 "WHERE PR_ID = @PR_ID",
    .sqlite = "UPDATE CONFIG.NEWPXR_PRODUCT_REVIEW SET PR_NAME = @PR_NAME, PR_DETAIL = @PR_DETAIL, "
              "PR_URL = @PR_URL, PR_STATUS = @PR_STATUS, PR_TYPE = @PR_TYPE, US_NAMEEDIT = @US_NAMEEDIT "
              "WHERE PR_ID = to_int(@PR_ID)",
    .types = {review::PR_NAME, review::PR_DETAIL, review::PR_URL, review::PR_STATUS, review::PR_TYPE,
              review::US_NAMEEDIT, sql::kTextAsSent},
});

inline const sql::Statement kReviewDelete = sql::registered({
    .name = "reviews.delete",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_PRODUCT_REVIEW WHERE PR_ID = @id",
    .types = {review::PR_ID},
});

// Shows ("O") or hides ("C") a review.
inline const sql::Statement kReviewStatus = sql::registered({
    .name = "reviews.status",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_PRODUCT_REVIEW SET PR_STATUS = @status WHERE PR_ID = @id",
    .types = {review::PR_STATUS, review::PR_ID},
});

}  // namespace reviews::sql_text
