// The news type lookup (NEWPXR_PN_TYPE): the types of news items and of product reviews.
//
//   auto types = promotions::fetch_news_types(*app.db);
//   std::vector<promotions::NewsType> list = types.ok() ? types.value() : {};
#pragma once

#include <string>
#include <vector>

#include "reflect/record.hpp"
#include "sql/pool.hpp"
#include "sql/record.hpp"

namespace promotions {

struct NewsType {
    std::string PNT_TYPE;
    std::string PNT_TYPENAME;
};
TARVO_RECORD(NewsType, PNT_TYPE, PNT_TYPENAME)
TARVO_SQL_REQUIRED(NewsType, "PNT_TYPE", "PNT_TYPENAME")

// Every type row in the order the database returns them; a row with a NULL in either
// column is left out.
sql::Result<std::vector<NewsType>> fetch_news_types(sql::Pool& db);

}  // namespace promotions
