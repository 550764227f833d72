// The back-office promotion and news lists: what the pages "backend_setting/main_promotion"
// and "backend_setting/main_news" show.
#pragma once

#include <optional>
#include <vector>

#include "web/app.hpp"
#include "promotions/news_type.hpp"
#include "promotions/promotion.hpp"

namespace promotions {

// Every promotion, newest first; nothing when the query fails (logged).
std::optional<std::vector<Promotion>> fetch_promotion_list(const web::App& app);

// The news page's three lists (the news items, and the groups and types the editing form
// offers); nothing when one of them cannot be read (logged).
struct NewsPageData {
    std::vector<NewsGroup> NewsGroups;
    std::vector<NewsType> NewsTypes;
    std::vector<Promotion> Promotions;
};
std::optional<NewsPageData> fetch_news_page_data(const web::App& app);

}  // namespace promotions
