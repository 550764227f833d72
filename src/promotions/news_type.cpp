// Reads the news type lookup.
#include "promotions/news_type.hpp"

#include "promotions/news_type_sql.hpp"

namespace promotions {

sql::Result<std::vector<NewsType>> fetch_news_types(sql::Pool& db) {
    auto rows = db.query(sql_text::kNewsTypes);
    if (!rows.ok()) return rows.error();
    return sql::read_all<NewsType>(rows.value());
}

}  // namespace promotions
