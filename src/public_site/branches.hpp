// The branch locator: the provinces of the branches page and the branches of one
// province as JSON for the page's script.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/app.hpp"
#include "http/router.hpp"
#include "reflect/record.hpp"
#include "rendering/providers.hpp"

namespace public_site {

struct Province {
    std::string PR_CODE;
    std::string PR_NAME;
};
TARVO_RECORD(Province, PR_CODE, PR_NAME)

struct Branch {
    std::string PR_CODE;
    std::string BR_NAME;
    std::string ADDRESS;
    std::string MOBILE;
    std::string GPS_N;
    std::string GPS_E;
};
TARVO_RECORD(Branch, PR_CODE, BR_NAME, ADDRESS, MOBILE, GPS_N, GPS_E)

// Every complete branch of the provinces the site serves, by province and name (the
// branch choice of the enquiry form).
sql::Result<std::vector<Branch>> all_branches(sql::Pool& pool);

// Page data of "branches": "Provinces", ordered by name, and "Branches", the complete
// branches of those provinces; unavailable when either query fails (the page's script
// reads the same branches).
rendering::PageResult branches_page(const web::App& app, std::string_view page);

// "/api/branches?pr_code=…": public, any method.
http::Handler branches_api(const web::App& app);

}  // namespace public_site
