// The back-office promotion and news lists: the rows of their queries, read by their
// columns' names, and the pages' data.
#include "log/log.hpp"
#include "promotions/lists_sql.hpp"
#include "promotions/news_type.hpp"
#include "promotions/promotion.hpp"
#include "promotions/routes.hpp"
#include "rendering/thai_date.hpp"
#include "sql/pool.hpp"
#include "sql/record.hpp"
#include "templates/to_value.hpp"

namespace promotions {

namespace {

// A row of the promotion list.
struct PromotionRow {
    std::int64_t PN_ID = 0;
    std::string PN_NAME, PN_IMG_1;
    // The stored values, not yet text: set_date_and_time turns this pair into the four texts of a
    // Promotion.
    rendering::StoredTime PN_DATE, PN_TIME;
    // FNAME comes from a LEFT JOIN on US_NAME, so the query yields NULL for it when no employee
    // has that user name; the entry itself is still in the result.
    std::string PN_STATUS, PN_STATUSCLOSE, US_NAME, FNAME;
};
TARVO_RECORD(PromotionRow, PN_ID, PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME, FNAME)

// A row of the news list, with the names of its author, group and type.
struct NewsRow {
    std::int64_t PN_ID = 0;
    std::string PN_NAME, PN_DETAIL, PN_IMG_1;
    rendering::StoredTime PN_DATE, PN_TIME;
    std::string PN_ALLDETAIL_1, PN_STATUS, PN_TYPE, PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3,
        PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME, PNS_STATUSNAME, PNT_TYPENAME, FNAME, US_NAMEEDIT, PN_DATEEDIT,
        PN_TIMEEDIT;
};
// Columns are matched to these names, so a renamed field needs the same name in kNewsList. That
// query also selects PNS_STATUS and PNT_TYPE, which have no field here; the codes are taken from
// the item's own PN_STATUS and PN_TYPE.
TARVO_RECORD(NewsRow, PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE,
             PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE, US_NAME,
             PNS_STATUSNAME, PNT_TYPENAME, FNAME, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT)

// The date and time in the Thai forms the list shows and in the forms the editing fields take.
void set_date_and_time(Promotion& p, const rendering::StoredTime& date, const rendering::StoredTime& time) {
    // From here on PN_DATE and PN_TIME hold display texts, unfit for sending back: correct_entry
    // accepts a date only as "YYYY-MM-DD" and a time only as "HH:MM" or "HH:MM:SS". The Field pair
    // exists for that.
    p.PN_DATE = rendering::thai_long_date(date);
    p.PN_TIME = rendering::thai_clock_time(time);
    p.FieldDate = rendering::field_date(date);
    p.FieldTime = rendering::field_time(time);
}

// entries picks this overload or the next by its Row type. The Promotion members that only news
// items fill keep their initial values here.
Promotion shown(const PromotionRow& row) {
    Promotion p;
    p.PN_ID = row.PN_ID;
    p.PN_NAME = row.PN_NAME;
    p.PN_IMG_1 = row.PN_IMG_1;
    set_date_and_time(p, row.PN_DATE, row.PN_TIME);
    p.PN_STATUS = row.PN_STATUS;
    p.PN_STATUSCLOSE = row.PN_STATUSCLOSE;
    p.US_NAME = row.US_NAME;
    p.FNAME = row.FNAME;
    return p;
}

// The edit date and time are copied as the texts they are, while PN_DATE and PN_TIME go through
// the Thai formatting.
Promotion shown(const NewsRow& row) {
    Promotion p;
    p.PN_ID = row.PN_ID;
    p.PN_NAME = row.PN_NAME;
    p.PN_DETAIL = row.PN_DETAIL;
    p.PN_IMG_1 = row.PN_IMG_1;
    set_date_and_time(p, row.PN_DATE, row.PN_TIME);
    p.PN_ALLDETAIL_1 = row.PN_ALLDETAIL_1;
    p.PN_STATUS = row.PN_STATUS;
    p.PN_TYPE = row.PN_TYPE;
    p.PN_IMG_2 = row.PN_IMG_2;
    p.PN_IMG_3 = row.PN_IMG_3;
    p.PN_IMG_4 = row.PN_IMG_4;
    p.PN_ALLDETAIL_2 = row.PN_ALLDETAIL_2;
    p.PN_ALLDETAIL_3 = row.PN_ALLDETAIL_3;
    p.PN_ALLDETAIL_4 = row.PN_ALLDETAIL_4;
    p.PN_STATUSCLOSE = row.PN_STATUSCLOSE;
    p.US_NAME = row.US_NAME;
    p.PNS_STATUSNAME = row.PNS_STATUSNAME;
    p.PNT_TYPENAME = row.PNT_TYPENAME;
    p.FNAME = row.FNAME;
    p.US_NAMEEDIT = row.US_NAMEEDIT;
    p.PN_DATEEDIT = row.PN_DATEEDIT;
    p.PN_TIMEEDIT = row.PN_TIMEEDIT;
    return p;
}

// The readable rows of a list query as the templates take them.
template <class Row>
sql::Result<std::vector<Promotion>> entries(sql::Pool& db, const sql::Statement& statement) {
    // Row cannot be deduced from the arguments, so the caller names it and must pair it with the
    // statement whose columns it lists.
    auto rows = db.query(statement);
    // The error is passed up unlogged; the page functions log it with their own wording.
    if (!rows.ok()) return rows.error();
    std::vector<Promotion> list;
    // Appending keeps the order of the rows read, and with it the newest-first order that the
    // statements ask for.
    for (const Row& row : sql::read_all<Row>(rows.value())) list.push_back(shown(row));
    return list;
}

}  // namespace

// A query without rows still gives a page, with an empty list; only a failed query ends in
// cannot_read.
rendering::PageResult promotion_list(const rendering::PageCall& call) {
    logging::debug("Fetching promotions for main_promotion page...");
    auto promotions = entries<PromotionRow>(*call.app.db, sql_text::kPromotionList);
    if (!promotions.ok()) {
        logging::out("❌ Error querying promotions: {}", promotions.error());
        return rendering::PageResult::cannot_read();
    }
    logging::debug("✅ Found {} promotions", promotions.value().size());
    return rendering::PageData{{"Promotions", tmpl::to_value(promotions.value())}};
}

// Three separate reads with no transaction around them, so a change made in between can show in a
// later list and not in an earlier one. The first failure ends the page, and no partial data is
// returned.
rendering::PageResult news_list(const rendering::PageCall& call) {
    logging::debug("Fetching news data for main_news page...");
    auto groups = call.app.db->query(sql_text::kNewsGroups);
    if (!groups.ok()) {
        logging::out("❌ Error querying news groups: {}", groups.error());
        return rendering::PageResult::cannot_read();
    }
    auto types = fetch_news_types(*call.app.db);
    if (!types.ok()) {
        logging::out("❌ Error querying news types: {}", types.error());
        return rendering::PageResult::cannot_read();
    }
    auto items = entries<NewsRow>(*call.app.db, sql_text::kNewsList);
    if (!items.ok()) {
        logging::out("❌ Error querying news: {}", items.error());
        return rendering::PageResult::cannot_read();
    }
    // The group rows are converted only now, once all three reads have succeeded. The news items
    // go under "Promotions", the same key that promotion_list uses.
    return rendering::PageData{
        {"NewsGroups", tmpl::to_value(sql::read_all<NewsGroup>(groups.value()))},
        {"NewsTypes", tmpl::to_value(types.value())},
        {"Promotions", tmpl::to_value(items.value())},
    };
}

}  // namespace promotions
