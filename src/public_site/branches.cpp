#include "public_site/branches.hpp"

#include <vector>

#include "json/writer.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "public_site/branches_sql.hpp"
#include "sql/pool.hpp"
#include "templates/to_value.hpp"

namespace public_site {

namespace {

// The rows of a branch query; a row that cannot be read is left out.
std::vector<Branch> read_branches(const sql::Rows& rows) {
    std::vector<Branch> branches;
    for (const sql::Row& row : rows) {
        sql::RowReader r(row);
        Branch b{r.plain(), r.plain(), r.plain(), r.plain(), r.plain(), r.plain()};
        if (r.ok()) branches.push_back(std::move(b));
    }
    return branches;
}

}  // namespace

sql::Result<std::vector<Branch>> all_branches(sql::Pool& pool) {
    auto rows = pool.query(sql_text::kBranchesOfAllProvinces);
    if (!rows.ok()) return rows.error();
    return read_branches(rows.value());
}

rendering::PageResult branches_page(const web::App& app, std::string_view) {
    logging::out("Fetching provinces for branches page...");
    auto rows = app.db->query(sql_text::kProvinces);
    if (!rows.ok()) {
        logging::out("❌ Error querying provinces: {}", rows.error().message);
        return rendering::PageResult::cannot_read();
    }
    std::vector<Province> provinces;
    for (const sql::Row& row : rows.value()) {
        sql::RowReader r(row);
        Province p{r.plain(), r.plain()};
        if (r.ok()) provinces.push_back(std::move(p));
    }
    logging::out("✅ Found {} provinces for branches page", provinces.size());
    // The branches for search engines, from the table the page's script reads too.
    auto branches = all_branches(*app.db);
    if (!branches.ok()) {
        logging::out("❌ Error querying branches: {}", branches.error().message);
        return rendering::PageResult::cannot_read();
    }
    return rendering::PageData{
        {"Provinces", tmpl::to_value(provinces)},
        {"Branches", tmpl::to_value(branches.value())},
    };
}

http::Handler branches_api(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        std::string pr_code = request.query_value("pr_code").value_or("");
        if (pr_code.empty()) return web::plain_error(response, 400, "pr_code is required");

        auto rows = app.db->query(sql_text::kBranchesOfProvince, {pr_code});
        if (!rows.ok()) {
            logging::out("Error fetching branches for prCode {}: {}", pr_code, rows.error().message);
            // The database's own words (hosts, files, tables) are for the log, not for
            // anyone on the internet.
            return web::plain_error(response, 500, "Database error");
        }
        std::vector<Branch> branches = read_branches(rows.value());
        logging::out("Fetched {} branches for prCode {}", branches.size(), pr_code);

        // No branch is the JSON literal null, not an empty list.
        std::string json = branches.empty() ? "null" : json::to_json(branches, json::End::none);
        web::set_json_content_type(response);
        logging::out("Sending JSON: {}", json);
        response.body = std::move(json);
    };
}

}  // namespace public_site
