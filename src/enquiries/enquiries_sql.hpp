// The statements of the enquiries: the visitor's form, the back-office list and its
// changes, the notification outbox and the retention purge.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace enquiries::enquiries_sql {

namespace enquiry = sqlserver_columns::CONFIG::NEWPXR_ENQUIRY;

// A new enquiry (@p1..@p11 the form's texts and where it came from, @p12 the date
// "YYYY-MM-DD", @p13 the time "HH:MM:SS" of the server's clock, @p14 the notification's
// state: 'P' to be mailed, NULL when no mail is set up). Its status is new ('N').
inline const sql::Statement kInsert = sql::registered({
    .name = "enquiries.insert",
    .sqlserver = "INSERT INTO CONFIG.dbo.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, "
                 "EQ_MESSAGE, EQ_CONSENT, BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, "
                 "EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES) "
                 "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, 'N', @p14, 0)",
    .sqlite = "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, "
              "EQ_MESSAGE, EQ_CONSENT, BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, "
              "EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES) "
              "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, to_date(@p12), to_time(@p13), "
              "'N', @p14, 0)",
    .types = {enquiry::EQ_NAME, enquiry::EQ_PHONE, enquiry::EQ_LINE, enquiry::EQ_BRANCH, enquiry::EQ_CONTACT_TIME,
              enquiry::EQ_MESSAGE, enquiry::EQ_CONSENT, enquiry::BRAND_NO, enquiry::PRODUCT_TECHNAME,
              enquiry::EQ_MODEL_NAME, enquiry::EQ_PAGE, enquiry::EQ_DATE, enquiry::EQ_TIME, enquiry::EQ_MAIL},
});

// The columns of an enquiry as read_enquiry (enquiry.cpp) takes them, in order.
#define TARVO_ENQUIRY_COLUMNS                                                                                   \
    "T1.EQ_ID, T1.EQ_NAME, T1.EQ_PHONE, T1.EQ_LINE, T1.EQ_BRANCH, T1.EQ_CONTACT_TIME, T1.EQ_MESSAGE, "          \
    "T1.BRAND_NO, T1.PRODUCT_TECHNAME, T1.EQ_MODEL_NAME, T1.EQ_PAGE, T1.EQ_DATE, T1.EQ_TIME, T1.EQ_STATUS, "    \
    "T1.EQ_NOTE, T1.US_NAMEEDIT, T1.EQ_DATEEDIT, T1.EQ_TIMEEDIT, T1.EQ_MAIL"

// Every enquiry, newest first.
inline const sql::Statement kList = sql::registered({
    .name = "enquiries.list",
    .sqlserver = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 ORDER BY T1.EQ_ID DESC",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1 ORDER BY T1.EQ_ID DESC",
});

// The enquiries whose notification waits, the least tried first, then the oldest (at most
// kMailBatch at a time): one message a mail server keeps refusing does not hold up the rest.
inline constexpr std::size_t kMailBatch = 20;
inline const sql::Statement kMailWaiting = sql::registered({
    .name = "enquiries.mail_waiting",
    .sqlserver = "SELECT TOP 20 " TARVO_ENQUIRY_COLUMNS ", T1.EQ_MAIL_TRIES FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 "
                 "WHERE T1.EQ_MAIL = 'P' ORDER BY T1.EQ_MAIL_TRIES, T1.EQ_ID",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS ", T1.EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY T1 "
              "WHERE T1.EQ_MAIL = 'P' ORDER BY T1.EQ_MAIL_TRIES, T1.EQ_ID LIMIT 20",
});

#undef TARVO_ENQUIRY_COLUMNS

// The notification's state after a try (@p1 'P', 'S' or 'F', @p2 the tries so far, @p3 the id).
inline const sql::Statement kMailResult = sql::registered({
    .name = "enquiries.mail_result",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_MAIL = @p1, EQ_MAIL_TRIES = @p2 WHERE EQ_ID = @p3",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = @p1, EQ_MAIL_TRIES = @p2 WHERE EQ_ID = @p3",
    .types = {enquiry::EQ_MAIL, enquiry::EQ_MAIL_TRIES, enquiry::EQ_ID},
});

// A staff member's follow-up (@p1 status, @p2 note, @p3 user, @p4 date and @p5 time of
// the change as the page sends them, @p6 the id).
inline const sql::Statement kFollowUp = sql::registered({
    .name = "enquiries.follow_up",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_STATUS = @p1, EQ_NOTE = @p2, US_NAMEEDIT = @p3, "
                 "EQ_DATEEDIT = @p4, EQ_TIMEEDIT = @p5 WHERE EQ_ID = @p6",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_STATUS = @p1, EQ_NOTE = @p2, US_NAMEEDIT = @p3, "
              "EQ_DATEEDIT = @p4, EQ_TIMEEDIT = @p5 WHERE EQ_ID = @p6",
    .types = {enquiry::EQ_STATUS, enquiry::EQ_NOTE, enquiry::US_NAMEEDIT, enquiry::EQ_DATEEDIT, enquiry::EQ_TIMEEDIT,
              enquiry::EQ_ID},
});

inline const sql::Statement kDelete = sql::registered({
    .name = "enquiries.delete",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_ID = @p1",
    .sqlite = "DELETE FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = @p1",
    .types = {enquiry::EQ_ID},
});

// Enquiries received before a day (@p1 "YYYY-MM-DD"): the retention period's end.
inline const sql::Statement kDeleteBefore = sql::registered({
    .name = "enquiries.delete_before",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_DATE < @p1",
    .sqlite = "DELETE FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_DATE < to_date(@p1)",
    .types = {enquiry::EQ_DATE},
});

// How many enquiries nobody has followed up yet.
inline const sql::Statement kCountNew = sql::registered({
    .name = "enquiries.count_new",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N'",
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N'",
});

}  // namespace enquiries::enquiries_sql
