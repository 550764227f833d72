// The statements of the enquiries: the visitor's form and its stamps, the back-office list
// and its changes, the notification outbox and the retention purge.
//
// The outbox: an enquiry's staff e-mail is a message kept in its row (EQ_MAIL and the
// columns after it) until sent. Several instances on one database send from the same
// rows, so a message is claimed before it is sent: one UPDATE moves it from waiting ('P')
// to claimed ('C') by one instance (EQ_MAIL_BY) until a lease ends (EQ_MAIL_LEASE, the
// database's UTC clock), and only the instance whose UPDATE changed the row sends it. A
// claim whose lease has passed (its process died, or lost the database) is taken over by
// the next claim; the result of a send is written only over the sender's own claim. The
// statements name the message's columns through TARVO_OUTBOX_* so that another kind of
// message about an enquiry (a LINE alert) claims its own columns the same way.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

#include <string>

namespace enquiries::sql_text {

namespace enquiry = sqlserver_columns::CONFIG::NEWPXR_ENQUIRY;
namespace stamp = sqlserver_columns::CONFIG::NEWPXR_FORM_STAMP;

// A value that belongs to no column: a number of seconds, rows or hours.
inline const sql::ParamType kCount{"", "INT"};

// A new enquiry (@p1..@p11 the form's texts and where it came from, @p12 the date
// "YYYY-MM-DD", @p13 the time "HH:MM:SS" of the server's clock, @p14 the notification's
// state: 'P' to be mailed, NULL when no mail is set up, @p15 'Y' when it came beyond the
// hourly ceiling and NULL otherwise, @p16 its folded search text). Its status is new ('N').
inline const sql::Statement kInsert = sql::registered({
    .name = "enquiries.insert",
    .sqlserver = "INSERT INTO CONFIG.dbo.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, "
                 "EQ_MESSAGE, EQ_CONSENT, BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, "
                 "EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES, EQ_SPAM, EQ_SEARCH) "
                 "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, @p12, @p13, 'N', @p14, 0, @p15, "
                 "@p16)",
    .sqlite = "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, "
              "EQ_MESSAGE, EQ_CONSENT, BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, "
              "EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES, EQ_SPAM, EQ_SEARCH) "
              "VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11, to_date(@p12), to_time(@p13), "
              "'N', @p14, 0, @p15, @p16)",
    .types = {enquiry::EQ_NAME, enquiry::EQ_PHONE, enquiry::EQ_LINE, enquiry::EQ_BRANCH, enquiry::EQ_CONTACT_TIME,
              enquiry::EQ_MESSAGE, enquiry::EQ_CONSENT, enquiry::BRAND_NO, enquiry::PRODUCT_TECHNAME,
              enquiry::EQ_MODEL_NAME, enquiry::EQ_PAGE, enquiry::EQ_DATE, enquiry::EQ_TIME, enquiry::EQ_MAIL,
              enquiry::EQ_SPAM, enquiry::EQ_SEARCH},
});

// How many enquiries were accepted (not flagged) after a moment (@p1 its date
// "YYYY-MM-DD", @p2 its time "HH:MM:SS"), for the hourly ceiling; the index on
// (EQ_DATE, EQ_TIME) keeps it to the last hour's rows.
inline const sql::Statement kAcceptedSince = sql::registered({
    .name = "enquiries.accepted_since",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_DATE >= @p1 "
                 "AND (EQ_DATE > @p1 OR EQ_TIME > @p2) AND EQ_SPAM IS NULL",
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_DATE >= @p1 "
              "AND (EQ_DATE > @p1 OR EQ_TIME > @p2) AND EQ_SPAM IS NULL",
    .types = {enquiry::EQ_DATE, enquiry::EQ_TIME},
});

// --- the form's stamps ------------------------------------------------------------------

// A stamp serves its enquiry (@p1 what it signs); fails on the unique key when one has
// already. Runs in the transaction that stores the enquiry, so a stamp is used only when
// the enquiry is kept.
inline const sql::Statement kStampUse = sql::registered({
    .name = "enquiries.stamp_use",
    .sqlserver = "INSERT INTO CONFIG.dbo.NEWPXR_FORM_STAMP (FS_KEY, FS_USED) VALUES (@p1, SYSUTCDATETIME())",
    .sqlite = "INSERT INTO CONFIG.NEWPXR_FORM_STAMP (FS_KEY, FS_USED) VALUES (@p1, datetime('now'))",
    .types = {stamp::FS_KEY},
});

inline const sql::Statement kStampUsed = sql::registered({
    .name = "enquiries.stamp_used",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_FORM_STAMP WHERE FS_KEY = @p1",
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_FORM_STAMP WHERE FS_KEY = @p1",
    .types = {stamp::FS_KEY},
});

// The used stamps older than @p1 hours: stamps that old are refused for their age anyway.
inline const sql::Statement kStampPurge = sql::registered({
    .name = "enquiries.stamp_purge",
    .sqlserver = "DELETE FROM CONFIG.dbo.NEWPXR_FORM_STAMP WHERE FS_USED < DATEADD(HOUR, -@p1, SYSUTCDATETIME())",
    .sqlite = "DELETE FROM CONFIG.NEWPXR_FORM_STAMP WHERE FS_USED < datetime('now', '-' || @p1 || ' hours')",
    .types = {kCount},
});

// --- the back-office list ---------------------------------------------------------------

// The columns of an enquiry as read_enquiry (enquiry.cpp) takes them, in order.
#define TARVO_ENQUIRY_COLUMNS                                                                                   \
    "T1.EQ_ID, T1.EQ_NAME, T1.EQ_PHONE, T1.EQ_LINE, T1.EQ_BRANCH, T1.EQ_CONTACT_TIME, T1.EQ_MESSAGE, "          \
    "T1.BRAND_NO, T1.PRODUCT_TECHNAME, T1.EQ_MODEL_NAME, T1.EQ_PAGE, T1.EQ_DATE, T1.EQ_TIME, T1.EQ_STATUS, "    \
    "T1.EQ_NOTE, T1.US_NAMEEDIT, T1.EQ_DATEEDIT, T1.EQ_TIMEEDIT, T1.EQ_MAIL, T1.EQ_SPAM"

// The filters of the list and the export, the same in both dialects: @p1 a state ('' any),
// @p2 a branch ('' any), @p3 and @p4 the first and last day "YYYY-MM-DD" ('' no bound),
// @p5 a LIKE pattern on the folded search text ('' any), @p6 one on the phone's digits
// ('' none), @p7 'Y' the flagged only, 'N' the others, '' both.
#define TARVO_ENQUIRY_FILTER                                                                                    \
    " WHERE (@p1 = '' OR T1.EQ_STATUS = @p1) AND (@p2 = '' OR T1.EQ_BRANCH = @p2)"                            \
    " AND (@p3 = '' OR T1.EQ_DATE >= @p3) AND (@p4 = '' OR T1.EQ_DATE <= @p4)"                                \
    " AND (@p5 = '' OR T1.EQ_SEARCH LIKE @p5 ESCAPE '!' OR (@p6 <> '' AND T1.EQ_PHONE LIKE @p6 ESCAPE '!'))"   \
    " AND (@p7 = '' OR (@p7 = 'Y' AND T1.EQ_SPAM = 'Y') OR (@p7 = 'N' AND T1.EQ_SPAM IS NULL))"

inline const sql::ParamTypes kFilterTypes = {enquiry::EQ_STATUS, enquiry::EQ_BRANCH, sql::kTextAsSent,
                                             sql::kTextAsSent,   enquiry::EQ_SEARCH, enquiry::EQ_PHONE,
                                             enquiry::EQ_SPAM};

// How many enquiries the filters select.
inline const sql::Statement kListCount = sql::registered({
    .name = "enquiries.list_count",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY T1" TARVO_ENQUIRY_FILTER,
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY T1" TARVO_ENQUIRY_FILTER,
    .types = kFilterTypes,
});

// Every enquiry the filters select, newest first (by the moment it came, the index's
// order): the export.
inline const sql::Statement kExport = sql::registered({
    .name = "enquiries.export",
    .sqlserver = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1" TARVO_ENQUIRY_FILTER
                 " ORDER BY T1.EQ_DATE DESC, T1.EQ_TIME DESC, T1.EQ_ID DESC",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1" TARVO_ENQUIRY_FILTER
              " ORDER BY T1.EQ_DATE DESC, T1.EQ_TIME DESC, T1.EQ_ID DESC",
    .types = kFilterTypes,
});

// The columns the list sorts by, as the page names them; ties go newest first. The date
// is the moment the enquiry came (the index's order), the id after it; names sort in the
// Thai dictionary order on both databases.
struct ListOrder {
    const char* key;
    const char* sqlserver;  // the ORDER BY expression; "%" stands for the direction
    const char* sqlite;
};
inline constexpr ListOrder kListOrders[] = {
    {"date", "T1.EQ_DATE %, T1.EQ_TIME %, T1.EQ_ID %", "T1.EQ_DATE %, T1.EQ_TIME %, T1.EQ_ID %"},
    {"name", "T1.EQ_NAME %, T1.EQ_ID DESC", "T1.EQ_NAME COLLATE THAI %, T1.EQ_ID DESC"},
    {"model", "T1.EQ_MODEL_NAME %, T1.EQ_ID DESC", "T1.EQ_MODEL_NAME COLLATE THAI %, T1.EQ_ID DESC"},
    {"branch", "T1.EQ_BRANCH %, T1.EQ_ID DESC", "T1.EQ_BRANCH COLLATE THAI %, T1.EQ_ID DESC"},
    {"status", "T1.EQ_STATUS %, T1.EQ_ID DESC", "T1.EQ_STATUS %, T1.EQ_ID DESC"},
};

// An ORDER BY expression with its direction in place of each "%".
inline std::string ordered(std::string expression, const std::string& direction) {
    for (std::size_t at = expression.find('%'); at != std::string::npos; at = expression.find('%', at)) {
        expression.replace(at, 1, direction);
    }
    return expression;
}

// One page of what the filters select (@p1..@p7 as above, @p8 the rows to skip, @p9 the
// most to give), in the order of kListOrders[i / 2], ascending when i is even.
inline const std::vector<sql::Statement> kListPages = [] {
    std::vector<sql::Statement> pages;
    for (const ListOrder& order : kListOrders) {
        for (const char* direction : {"ASC", "DESC"}) {
            sql::ParamTypes types = kFilterTypes;
            types.push_back(kCount);
            types.push_back(kCount);
            pages.push_back(sql::registered({
                .name = std::string("enquiries.list_page.") + order.key + "." + direction,
                .sqlserver = std::string("SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1"
                                         TARVO_ENQUIRY_FILTER " ORDER BY ") +
                             ordered(order.sqlserver, direction) + " OFFSET @p8 ROWS FETCH NEXT @p9 ROWS ONLY",
                .sqlite = std::string("SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1"
                                      TARVO_ENQUIRY_FILTER " ORDER BY ") +
                          ordered(order.sqlite, direction) + " LIMIT @p9 OFFSET @p8",
                .types = std::move(types),
            }));
        }
    }
    return pages;
}();

inline const sql::Statement kOne = sql::registered({
    .name = "enquiries.one",
    .sqlserver = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 WHERE T1.EQ_ID = @p1",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1 WHERE T1.EQ_ID = @p1",
    .types = {enquiry::EQ_ID},
});

// The branches older enquiries name (the list's branch filter offers them too).
inline const sql::Statement kNamedBranches = sql::registered({
    .name = "enquiries.named_branches",
    .sqlserver = "SELECT DISTINCT EQ_BRANCH FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_BRANCH <> ''",
    .sqlite = "SELECT DISTINCT EQ_BRANCH FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_BRANCH <> ''",
    .types = {},
});

// The enquiries whose search text is missing (stored by an earlier version), a batch at a
// time, and the text once made.
inline constexpr std::size_t kSearchBatch = 200;
inline const sql::Statement kSearchMissing = sql::registered({
    .name = "enquiries.search_missing",
    .sqlserver = "SELECT TOP 200 " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 "
                 "WHERE T1.EQ_SEARCH IS NULL ORDER BY T1.EQ_ID",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1 "
              "WHERE T1.EQ_SEARCH IS NULL ORDER BY T1.EQ_ID LIMIT 200",
    .types = {},
});
inline const sql::Statement kSearchSet = sql::registered({
    .name = "enquiries.search_set",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_SEARCH = @p1 WHERE EQ_ID = @p2",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_SEARCH = @p1 WHERE EQ_ID = @p2",
    .types = {enquiry::EQ_SEARCH, enquiry::EQ_ID},
});

// --- the outbox -------------------------------------------------------------------------

// A message of the columns STATE (its state), STATE_TRIES, STATE_LEASE and STATE_BY that
// may be claimed now: waiting, or claimed under a lease that has passed.
#define TARVO_OUTBOX_CLAIMABLE_SQLSERVER(prefix, state) \
    "(" prefix state " = 'P' OR (" prefix state " = 'C' AND " prefix state "_LEASE < SYSUTCDATETIME()))"
#define TARVO_OUTBOX_CLAIMABLE_SQLITE(prefix, state) \
    "(" prefix state " = 'P' OR (" prefix state " = 'C' AND " prefix state "_LEASE < datetime('now')))"
// The claim's SET: @p1 the claimer, @p2 the lease in seconds.
#define TARVO_OUTBOX_CLAIM_SQLSERVER(state) \
    " SET " state " = 'C', " state "_BY = @p1, " state "_LEASE = DATEADD(SECOND, @p2, SYSUTCDATETIME())"
#define TARVO_OUTBOX_CLAIM_SQLITE(state) \
    " SET " state " = 'C', " state "_BY = @p1, " state "_LEASE = datetime('now', '+' || @p2 || ' seconds')"

// The enquiries whose own e-mail may be claimed, the least tried first, then the oldest
// (at most kMailBatch at a time). Flagged ones wait for the digest instead.
inline constexpr std::size_t kMailBatch = 20;
inline const sql::Statement kMailWaiting = sql::registered({
    .name = "enquiries.mail_waiting",
    .sqlserver = "SELECT TOP 20 " TARVO_ENQUIRY_COLUMNS ", T1.EQ_MAIL_TRIES FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 "
                 "WHERE T1.EQ_SPAM IS NULL AND " TARVO_OUTBOX_CLAIMABLE_SQLSERVER("T1.", "EQ_MAIL")
                 " ORDER BY T1.EQ_MAIL_TRIES, T1.EQ_ID",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS ", T1.EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY T1 "
              "WHERE T1.EQ_SPAM IS NULL AND " TARVO_OUTBOX_CLAIMABLE_SQLITE("T1.", "EQ_MAIL")
              " ORDER BY T1.EQ_MAIL_TRIES, T1.EQ_ID LIMIT 20",
    .types = {},
});

// Claims one enquiry's e-mail (@p1 the claimer, @p2 the lease in seconds, @p3 the id): one
// row changed when this claimer may send it, none when another has it or it went.
inline const sql::Statement kMailClaim = sql::registered({
    .name = "enquiries.mail_claim",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY" TARVO_OUTBOX_CLAIM_SQLSERVER("EQ_MAIL")
                 " WHERE EQ_ID = @p3 AND " TARVO_OUTBOX_CLAIMABLE_SQLSERVER("", "EQ_MAIL"),
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY" TARVO_OUTBOX_CLAIM_SQLITE("EQ_MAIL")
              " WHERE EQ_ID = @p3 AND " TARVO_OUTBOX_CLAIMABLE_SQLITE("", "EQ_MAIL"),
    .types = {enquiry::EQ_MAIL_BY, kCount, enquiry::EQ_ID},
});

// The e-mail's state after a try (@p1 'P' to try again, 'S' sent or 'F' given up, @p2 the
// tries so far, @p3 the id, @p4 the claimer), written only over that claimer's claim.
inline const sql::Statement kMailResult = sql::registered({
    .name = "enquiries.mail_result",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_MAIL = @p1, EQ_MAIL_TRIES = @p2, EQ_MAIL_LEASE = NULL "
                 "WHERE EQ_ID = @p3 AND EQ_MAIL = 'C' AND EQ_MAIL_BY = @p4",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = @p1, EQ_MAIL_TRIES = @p2, EQ_MAIL_LEASE = NULL "
              "WHERE EQ_ID = @p3 AND EQ_MAIL = 'C' AND EQ_MAIL_BY = @p4",
    .types = {enquiry::EQ_MAIL, enquiry::EQ_MAIL_TRIES, enquiry::EQ_ID, enquiry::EQ_MAIL_BY},
});

// How many flagged enquiries wait for the digest.
inline const sql::Statement kDigestWaiting = sql::registered({
    .name = "enquiries.digest_waiting",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_SPAM = 'Y' AND "
                 TARVO_OUTBOX_CLAIMABLE_SQLSERVER("", "EQ_MAIL"),
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_SPAM = 'Y' AND "
              TARVO_OUTBOX_CLAIMABLE_SQLITE("", "EQ_MAIL"),
    .types = {},
});

// Claims every flagged enquiry waiting for the digest (@p1 the claim, unique to this
// digest; @p2 the lease in seconds), once the oldest of them was stored at or before a
// moment (@p3 its date "YYYY-MM-DD", @p4 its time "HH:MM:SS"): one digest then tells of
// all that came since the last.
inline const sql::Statement kDigestClaim = sql::registered({
    .name = "enquiries.digest_claim",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY" TARVO_OUTBOX_CLAIM_SQLSERVER("EQ_MAIL")
                 " WHERE EQ_SPAM = 'Y' AND " TARVO_OUTBOX_CLAIMABLE_SQLSERVER("", "EQ_MAIL")
                 " AND EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_ENQUIRY T2 WHERE T2.EQ_SPAM = 'Y' AND "
                 TARVO_OUTBOX_CLAIMABLE_SQLSERVER("T2.", "EQ_MAIL")
                 " AND (T2.EQ_DATE < @p3 OR (T2.EQ_DATE = @p3 AND T2.EQ_TIME <= @p4)))",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY" TARVO_OUTBOX_CLAIM_SQLITE("EQ_MAIL")
              " WHERE EQ_SPAM = 'Y' AND " TARVO_OUTBOX_CLAIMABLE_SQLITE("", "EQ_MAIL")
              " AND EXISTS (SELECT 1 FROM CONFIG.NEWPXR_ENQUIRY T2 WHERE T2.EQ_SPAM = 'Y' AND "
              TARVO_OUTBOX_CLAIMABLE_SQLITE("T2.", "EQ_MAIL")
              " AND (T2.EQ_DATE < @p3 OR (T2.EQ_DATE = @p3 AND T2.EQ_TIME <= @p4)))",
    .types = {enquiry::EQ_MAIL_BY, kCount, enquiry::EQ_DATE, enquiry::EQ_TIME},
});

// What one digest claimed: how many, and the first kDigestListed of them.
inline constexpr std::size_t kDigestListed = 20;
inline const sql::Statement kDigestCount = sql::registered({
    .name = "enquiries.digest_count",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_MAIL = 'C' AND EQ_MAIL_BY = @p1",
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_MAIL = 'C' AND EQ_MAIL_BY = @p1",
    .types = {enquiry::EQ_MAIL_BY},
});
inline const sql::Statement kDigestRows = sql::registered({
    .name = "enquiries.digest_rows",
    .sqlserver = "SELECT TOP 20 " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.dbo.NEWPXR_ENQUIRY T1 "
                 "WHERE T1.EQ_MAIL = 'C' AND T1.EQ_MAIL_BY = @p1 ORDER BY T1.EQ_ID",
    .sqlite = "SELECT " TARVO_ENQUIRY_COLUMNS " FROM CONFIG.NEWPXR_ENQUIRY T1 "
              "WHERE T1.EQ_MAIL = 'C' AND T1.EQ_MAIL_BY = @p1 ORDER BY T1.EQ_ID LIMIT 20",
    .types = {enquiry::EQ_MAIL_BY},
});

// A digest's result for each enquiry it claimed (@p1 'S' sent, 'F' refused, 'P' to try
// again, which becomes 'F' at the @p2-th try; @p3 the claim).
inline const sql::Statement kDigestResult = sql::registered({
    .name = "enquiries.digest_result",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_MAIL = CASE WHEN @p1 = 'P' AND "
                 "ISNULL(EQ_MAIL_TRIES, 0) + 1 >= @p2 THEN 'F' ELSE @p1 END, "
                 "EQ_MAIL_TRIES = ISNULL(EQ_MAIL_TRIES, 0) + 1, EQ_MAIL_LEASE = NULL "
                 "WHERE EQ_MAIL = 'C' AND EQ_MAIL_BY = @p3",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = CASE WHEN @p1 = 'P' AND "
              "IFNULL(EQ_MAIL_TRIES, 0) + 1 >= @p2 THEN 'F' ELSE @p1 END, "
              "EQ_MAIL_TRIES = IFNULL(EQ_MAIL_TRIES, 0) + 1, EQ_MAIL_LEASE = NULL "
              "WHERE EQ_MAIL = 'C' AND EQ_MAIL_BY = @p3",
    .types = {enquiry::EQ_MAIL, enquiry::EQ_MAIL_TRIES, enquiry::EQ_MAIL_BY},
});

#undef TARVO_OUTBOX_CLAIMABLE_SQLSERVER
#undef TARVO_OUTBOX_CLAIMABLE_SQLITE
#undef TARVO_OUTBOX_CLAIM_SQLSERVER
#undef TARVO_OUTBOX_CLAIM_SQLITE
#undef TARVO_ENQUIRY_FILTER
#undef TARVO_ENQUIRY_COLUMNS

// --- staff changes and retention --------------------------------------------------------

// A staff member's follow-up (@p1 status, @p2 note, @p3 user, @p4 date and @p5 time of
// the change as the page sends them, @p6 the id, @p7 the search text with the new note).
inline const sql::Statement kFollowUp = sql::registered({
    .name = "enquiries.follow_up",
    .sqlserver = "UPDATE CONFIG.dbo.NEWPXR_ENQUIRY SET EQ_STATUS = @p1, EQ_NOTE = @p2, US_NAMEEDIT = @p3, "
                 "EQ_DATEEDIT = @p4, EQ_TIMEEDIT = @p5, EQ_SEARCH = @p7 WHERE EQ_ID = @p6",
    .sqlite = "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_STATUS = @p1, EQ_NOTE = @p2, US_NAMEEDIT = @p3, "
              "EQ_DATEEDIT = @p4, EQ_TIMEEDIT = @p5, EQ_SEARCH = @p7 WHERE EQ_ID = @p6",
    .types = {enquiry::EQ_STATUS, enquiry::EQ_NOTE, enquiry::US_NAMEEDIT, enquiry::EQ_DATEEDIT, enquiry::EQ_TIMEEDIT,
              enquiry::EQ_ID, enquiry::EQ_SEARCH},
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

// How many enquiries nobody has followed up yet, the flagged ones left out.
inline const sql::Statement kCountNew = sql::registered({
    .name = "enquiries.count_new",
    .sqlserver = "SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N' AND EQ_SPAM IS NULL",
    .sqlite = "SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_STATUS = 'N' AND EQ_SPAM IS NULL",
    .types = {},
});

// How many enquiries there are, and how many of them are flagged.
inline const sql::Statement kCountAll = sql::registered({
    .name = "enquiries.count_all",
    .sqlserver = "SELECT COUNT(*), COUNT(EQ_SPAM) FROM CONFIG.dbo.NEWPXR_ENQUIRY",
    .sqlite = "SELECT COUNT(*), COUNT(EQ_SPAM) FROM CONFIG.NEWPXR_ENQUIRY",
    .types = {},
});

}  // namespace enquiries::sql_text
