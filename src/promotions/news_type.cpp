// Reads the news type lookup.
#include "promotions/news_type.hpp"

#include "promotions/news_type_sql.hpp"

namespace promotions {

sql::Result<std::vector<NewsType>> fetch_news_types(sql::Pool& db) {
    auto rows = db.query(sql_text::kNewsTypes);
    if (!rows.ok()) return rows.error();
    std::vector<NewsType> types;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        NewsType type{r.plain(), r.plain()};
        if (!r.ok()) continue;
        types.push_back(std::move(type));
    }
    return types;
}

}  // namespace promotions
