// How long enquiries are kept: a dealer setting in whole months (none, or 0: for ever).
// Enquiries received before the first day kept are deleted by the background worker and
// whenever staff change the setting.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "web/app.hpp"
#include "dealer/dealer_settings.hpp"
#include "http/router.hpp"

namespace enquiries {

inline constexpr std::string_view kRetentionSetting = "enquiry_retention_months";
inline constexpr int kLongestRetentionMonths = 120;

// The months set, when a number from 1 to kLongestRetentionMonths is set.
std::optional<int> retention_months(const dealer::DealerSettings& settings);

// The first day kept ("YYYY-MM-DD"): the same day `months` months before today, or the
// month's last day where that month is shorter (31 March less one month is 28/29 February).
std::string first_kept_day(const std::tm& today, int months);

// Deletes what the setting no longer keeps; the number of enquiries deleted.
sql::Result<std::int64_t> purge_expired(const web::App& app);

// "/api/enquiry/settings": JSON {"retention_months": 24} (0 keeps for ever); outcome objects.
http::Handler enquiry_settings(const web::App& app);

}  // namespace enquiries
