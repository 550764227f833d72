// A test site with the site's routes and the clock fixed at
// 5 January 2025 14:05:09 local time, with helpers to post and to look at rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reviews/routes.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"

namespace reviews_testing {

using testing_support::HeaderList;
using testing_support::Reply;

using Table = std::vector<std::vector<std::string>>;

inline const std::string kSave = "/api/product_review/save";
inline const std::string kUpdate = "/api/product_review/update";
inline const std::string kDelete = "/api/product_review/delete";
inline const std::string kToggle = "/api/product_review/toggle-status";

// Every column of the review table, in a fixed order.
inline const std::string kAllReviews =
    "SELECT PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, US_NAMEEDIT, PR_DATE, PR_TIME "
    "FROM CONFIG.NEWPXR_PRODUCT_REVIEW ORDER BY PR_ID";

class ReviewSite {
public:
    ReviewSite() {
        site.set_clock(testing_support::TestSite::local_time(2025, 1, 5, 14, 5, 9));
        site::add_routes(site.router(), site.app(), site.files(), providers);
        site.start();
    }

    // Reviews 1 (shown) and 2 (hidden), written by another user before today.
    void add_reviews() {
        site.db().run(
            "INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW "
            "(PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, US_NAMEEDIT, PR_DATE, PR_TIME) VALUES "
            "(1, 'one', 'first', 'https://youtu.be/one', 'O', 'VR', 'malee', NULL, '2024-12-01', '08:30:00'),"
            "(2, 'two', 'second', 'https://youtu.be/two', 'C', 'VR', 'malee', NULL, '2024-12-02', '09:45:00')");
    }

    Reply post_form(const std::string& path, const HeaderList& fields) const {
        return site.client().post(path, "application/x-www-form-urlencoded", testing_support::form_encode(fields),
                                  site.logged_in());
    }
    Reply post_json(const std::string& path, const std::string& body) const {
        return site.client().post(path, "application/json", body, site.logged_in());
    }

    // Every cell of the query's rows as text; NULL as "<NULL>".
    Table rows(const std::string& sqlite = kAllReviews) const {
        auto result = site.app().db->query(sqlite, sqlite);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
        Table out;
        if (!result.ok()) return out;
        for (const sql::Row& row : result.value()) {
            std::vector<std::string> cells;
            for (std::size_t i = 0; i < row.size(); ++i) cells.push_back(row.is_null(i) ? "<NULL>" : row.text(i));
            out.push_back(std::move(cells));
        }
        return out;
    }

    rendering::Providers providers;
    mutable testing_support::TestSite site;
};

// The outcome object as the JSON writer writes it.
inline std::string outcome_body(bool success, const std::string& message) {
    return "{\"message\":\"" + message + "\",\"success\":" + (success ? "true" : "false") + "}\n";
}

}  // namespace reviews_testing
