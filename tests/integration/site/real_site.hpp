// The whole site as it is deployed: the route table and every provider over a copy of the
// repository's site folder, with a small catalogue (the catalogue fixture), fourteen news
// items (two pages of the list), promotion 4 and one video review.
#pragma once

#include <string>

#include "integration/public_site/catalogue_fixture.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"

namespace site_testing {

using testing_support::HeaderList;
using testing_support::Reply;

class RealSite {
public:
    RealSite() : site(testing_support::real_site_folder()) {
        site.db().run(catalogue_fixture::kRows);
        std::string entries = "(4, 'โปร', 'P', 'O')";
        for (int id = 1; id <= 15; ++id) {
            if (id != 4) entries += ", (" + std::to_string(id) + ", 'ข่าว', 'PN', 'O')";
        }
        site.db().run("INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_STATUS, PN_STATUSCLOSE) VALUES " +
                      entries +
                      "; INSERT INTO CONFIG.NEWPXR_PRODUCT_REVIEW (PR_ID, PR_NAME, PR_URL, PR_STATUS) VALUES "
                      "(1, 'รีวิว', 'https://youtu.be/abcdefghijk', 'O')");
        site::add_page_providers(providers);
        site::add_routes(site.router(), site.app(), site.files(), providers);
        site.start();
    }

    // A GET as a visitor, or as a logged-in staff member for the back office's addresses.
    Reply get(const std::string& target) {
        const bool staff = target.starts_with("/backend_setting/");
        return site.client().get(target, staff ? site.logged_in() : HeaderList{});
    }

    rendering::Providers providers;
    testing_support::TestSite site;
};

// The site's own 404 page (status and title).
inline bool is_not_found_page(const Reply& reply) {
    return reply.status == 404 &&
           reply.body.find("<title>ไม่พบหน้าที่คุณต้องการ | TARVO มอเตอร์</title>") != std::string::npos;
}

}  // namespace site_testing
