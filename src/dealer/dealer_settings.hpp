// The dealer's settings that staff edit in the back office (NEWPXR_SETTING): one text
// value per name, such as how long enquiries are kept or the instalment terms offered.
// A setting never written reads as absent; each feature decides what absence means.
//
//   auto all = dealer::read_dealer_settings(*app.db);           // name → value
//   dealer::write_dealer_setting(*app.db, "enquiry_retention_months", "24", user);
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/pool.hpp"

namespace dealer {

using DealerSettings = std::map<std::string, std::string, std::less<>>;

sql::Result<DealerSettings> read_dealer_settings(sql::Pool& pool);

// Writes settings, creating their rows on first write, and records who changed them; all
// or none.
using SettingValues = std::vector<std::pair<std::string_view, std::string_view>>;
sql::Result<void> write_dealer_settings(sql::Pool& pool, const SettingValues& values, std::string_view user);
sql::Result<void> write_dealer_setting(sql::Pool& pool, std::string_view name, std::string_view value,
                                       std::string_view user);

}  // namespace dealer
