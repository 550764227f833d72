// Reads the back-office promotion and news lists and registers their page providers.
#include "promotions/lists.hpp"

#include "log/log.hpp"
#include "promotions/lists_sql.hpp"
#include "promotions/routes.hpp"
#include "rendering/thai_date.hpp"
#include "templates/to_value.hpp"

namespace promotions {

namespace {

constexpr const char* kPromotionPage = "backend_setting/main_promotion";
constexpr const char* kNewsPage = "backend_setting/main_news";

void set_date_and_time(Promotion& p, const rendering::StoredTime& date, const rendering::StoredTime& time) {
    p.PN_DATE = rendering::thai_long_date(date);
    p.PN_TIME = rendering::thai_clock_time(time);
    p.FieldDate = rendering::field_date(date);
    p.FieldTime = rendering::field_time(time);
}

std::optional<std::vector<NewsGroup>> fetch_news_groups(sql::Pool& db) {
    auto rows = db.query(sql_text::kNewsGroups);
    if (!rows.ok()) {
        logging::out("❌ Error querying news groups: {}", rows.error());
        return std::nullopt;
    }
    std::vector<NewsGroup> groups;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        NewsGroup group{r.plain(), r.plain()};
        if (!r.ok()) continue;
        groups.push_back(std::move(group));
    }
    return groups;
}

std::optional<std::vector<Promotion>> fetch_news_items(sql::Pool& db) {
    auto rows = db.query(sql_text::kNewsList);
    if (!rows.ok()) {
        logging::out("❌ Error querying news: {}", rows.error());
        return std::nullopt;
    }
    std::vector<Promotion> items;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        Promotion p;
        p.PN_ID = r.integer();
        p.PN_NAME = r.text();
        p.PN_DETAIL = r.text();
        p.PN_IMG_1 = r.text();
        const rendering::StoredTime date = r.datetime();
        set_date_and_time(p, date, r.datetime());
        p.PN_ALLDETAIL_1 = r.text();
        p.PN_STATUS = r.text();
        p.PN_TYPE = r.text();
        p.PN_IMG_2 = r.text();
        p.PN_IMG_3 = r.text();
        p.PN_IMG_4 = r.text();
        p.PN_ALLDETAIL_2 = r.text();
        p.PN_ALLDETAIL_3 = r.text();
        p.PN_ALLDETAIL_4 = r.text();
        p.PN_STATUSCLOSE = r.text();
        p.US_NAME = r.text();
        r.skip();  // the group code again, from its lookup row
        p.PNS_STATUSNAME = r.text();
        r.skip();  // the type code again, from its lookup row
        p.PNT_TYPENAME = r.text();
        p.FNAME = r.text();
        p.US_NAMEEDIT = r.text();
        p.PN_DATEEDIT = r.text();
        p.PN_TIMEEDIT = r.text();
        if (!r.ok()) continue;
        items.push_back(std::move(p));
    }
    return items;
}

}  // namespace

std::optional<std::vector<Promotion>> fetch_promotion_list(const web::App& app) {
    logging::out("Fetching promotions for main_promotion page...");
    auto rows = app.db->query(sql_text::kPromotionList);
    if (!rows.ok()) {
        logging::out("❌ Error querying promotions: {}", rows.error());
        return std::nullopt;
    }
    std::vector<Promotion> promotions;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        Promotion p;
        p.PN_ID = r.integer();
        p.PN_NAME = r.text();
        p.PN_IMG_1 = r.text();
        const rendering::StoredTime date = r.datetime();
        set_date_and_time(p, date, r.datetime());
        p.PN_STATUS = r.text();
        p.PN_STATUSCLOSE = r.text();
        p.US_NAME = r.text();
        p.FNAME = r.text();
        if (!r.ok()) continue;
        promotions.push_back(std::move(p));
    }
    logging::out("✅ Found {} promotions", promotions.size());
    return promotions;
}

std::optional<NewsPageData> fetch_news_page_data(const web::App& app) {
    logging::out("Fetching news data for main_news page...");
    auto groups = fetch_news_groups(*app.db);
    if (!groups) return std::nullopt;
    auto types = fetch_news_types(*app.db);
    if (!types.ok()) {
        logging::out("❌ Error querying news types: {}", types.error());
        return std::nullopt;
    }
    auto items = fetch_news_items(*app.db);
    if (!items) return std::nullopt;
    return NewsPageData{std::move(*groups), std::move(types.value()), std::move(*items)};
}

void add_page_providers(rendering::Providers& providers) {
    providers.add(kPromotionPage, [](const web::App& app, std::string_view) -> rendering::PageResult {
        auto promotions = fetch_promotion_list(app);
        if (!promotions) return rendering::PageResult::cannot_read();
        return rendering::PageData{{"Promotions", tmpl::to_value(*promotions)}};
    });
    providers.add(kNewsPage, [](const web::App& app, std::string_view) -> rendering::PageResult {
        auto data = fetch_news_page_data(app);
        if (!data) return rendering::PageResult::cannot_read();
        return rendering::PageData{
            {"NewsGroups", tmpl::to_value(data->NewsGroups)},
            {"NewsTypes", tmpl::to_value(data->NewsTypes)},
            {"Promotions", tmpl::to_value(data->Promotions)},
        };
    });
}

}  // namespace promotions
