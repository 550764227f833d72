// The branch locator: the provinces of the branches page and the branches of one
// province as JSON for the page's script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reflect/record.hpp"
#include "rendering/page.hpp"
#include "sql/pool.hpp"
#include "sql/record.hpp"
#include "web/call.hpp"

namespace public_site {

struct Province {
    std::string PR_CODE;
    std::string PR_NAME;
};
TARVO_RECORD(Province, PR_CODE, PR_NAME)
TARVO_SQL_REQUIRED(Province, "PR_CODE", "PR_NAME")

struct Branch {
    std::string PR_CODE;
    std::string BR_NAME;
    std::string ADDRESS;
    std::string MOBILE;
    std::string GPS_N;
    std::string GPS_E;
};
TARVO_RECORD(Branch, PR_CODE, BR_NAME, ADDRESS, MOBILE, GPS_N, GPS_E)
// A branch without one of them is no complete branch: its row is left out.
TARVO_SQL_REQUIRED(Branch, "PR_CODE", "BR_NAME", "ADDRESS", "MOBILE", "GPS_N", "GPS_E")

// Every complete branch of the provinces the site serves, by province and name (the
// branch choice of the enquiry form).
sql::Result<std::vector<Branch>> all_branches(sql::Pool& pool);

// "/branches": "Provinces", ordered by name, and "Branches", the complete branches of
// those provinces; unavailable when either query fails (the page's script reads the same
// branches).
rendering::PageResult branches_page(const rendering::PageCall& call);

// "/api/branches?pr_code=…": public, any method. The province's complete branches as a
// JSON list, the JSON null when it has none; 400 "pr_code is required" without one, 500
// "Database error" when they cannot be read.
void branches_api(const web::Call& call);

}  // namespace public_site
