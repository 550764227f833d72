// The branch locator's page data and its JSON answer, the branches read by their columns' names.
#include "public_site/branches.hpp"

#include <vector>

#include "http/endpoint.hpp"
#include "json/writer.hpp"
#include "log/log.hpp"
#include "public_site/branches_sql.hpp"
#include "templates/to_value.hpp"
#include "web/reply.hpp"

namespace public_site {

namespace {

// The province asked for (branches.of_province), as the visitor sent it.
struct BranchQuery {
    std::string PR_CODE;
};
TARVO_RECORD(BranchQuery, PR_CODE)

}  // namespace

sql::Result<std::vector<Branch>> all_branches(sql::Pool& pool) {
    auto rows = pool.query(sql_text::kBranchesOfAllProvinces);
    if (!rows.ok()) return rows.error();
    return sql::read_all<Branch>(rows.value());
}

rendering::PageResult branches_page(const rendering::PageCall& call) {
    logging::debug("Fetching provinces for branches page...");
    auto rows = call.app.db->query(sql_text::kProvinces);
    if (!rows.ok()) {
        logging::out("❌ Error querying provinces: {}", rows.error().message);
        return rendering::PageResult::cannot_read();
    }
    const std::vector<Province> provinces = sql::read_all<Province>(rows.value());
    logging::debug("✅ Found {} provinces for branches page", provinces.size());
    // The branches for search engines, from the table the page's script reads too.
    auto branches = all_branches(*call.app.db);
    if (!branches.ok()) {
        logging::out("❌ Error querying branches: {}", branches.error().message);
        return rendering::PageResult::cannot_read();
    }
    return rendering::PageData{
        {"Provinces", tmpl::to_value(provinces)},
        {"Branches", tmpl::to_value(branches.value())},
    };
}

void branches_api(const web::Call& call) {
    const BranchQuery query{call.request.query_value("pr_code").value_or("")};
    if (query.PR_CODE.empty()) throw http::Refusal(400, "pr_code is required");

    auto rows = call.app.db->query(sql_text::kBranchesOfProvince, query);
    if (!rows.ok()) {
        logging::out("Error fetching branches for prCode {}: {}", query.PR_CODE, rows.error().message);
        // The database's own words (hosts, files, tables) are for the log, not for
        // anyone on the internet.
        return web::plain_error(call.response, 500, "Database error");
    }
    const std::vector<Branch> branches = sql::read_all<Branch>(rows.value());
    logging::debug("Fetched {} branches for prCode {}", branches.size(), query.PR_CODE);

    // No branch is the JSON literal null, not an empty list.
    std::string json = branches.empty() ? "null" : json::to_json(branches, json::End::none);
    web::set_json_content_type(call.response);
    logging::debug("Sending JSON: {}", json);
    call.response.body = std::move(json);
}

}  // namespace public_site
