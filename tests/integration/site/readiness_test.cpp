// /readyz as the server registers it, on the embedded database: ready only while the
// tables the pages read can be read, in each database.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "operations/probes.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"

using namespace testing_support;

namespace {

// The answer /readyz settles on within a few of its refreshes.
Reply settled_readiness(const TestSite& site, int status) {
    Reply reply;
    const auto until = std::chrono::steady_clock::now() + 3 * operations::kReadyRefresh;
    do {
        reply = site.client().get("/readyz");
        if (reply.status == status) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return reply;
}

TEST(Readiness, IsNotReadyWhileATableThePagesReadIsGoneInEitherDatabase) {
    TestSite site("tests/fixtures/page_site");
    rendering::Providers providers;
    site::add_page_providers(providers);
    site::add_routes(site.router(), site.app(), site.files(), providers);
    site.start();
    ASSERT_EQ(site.client().get("/readyz").body, "ready\n");
    struct Case {
        const char* what;
        const char* table;  // database.table
        const char* name;   // the table's own name
    };
    const Case cases[] = {
        {"the ERP's product table (model pages answer 503 then)", "TARVODB.PRODUCT_PRODUCTDATA", "PRODUCT_PRODUCTDATA"},
        {"the site's model settings", "CONFIG.NEWPXR_PRODUCTDATAUPDATE", "NEWPXR_PRODUCTDATAUPDATE"},
    };
    for (const Case& c : cases) {
        site.db().run(std::string("ALTER TABLE ") + c.table + " RENAME TO RENAMED_AWAY");
        const Reply gone = settled_readiness(site, 503);
        EXPECT_EQ(gone.status, 503) << c.what;
        EXPECT_EQ(gone.body, "the database cannot be read\n") << c.what;

        const std::string database = std::string(c.table).substr(0, std::string(c.table).find('.'));
        site.db().run("ALTER TABLE " + database + ".RENAMED_AWAY RENAME TO " + c.name);
        const Reply back = settled_readiness(site, 200);
        EXPECT_EQ(back.status, 200) << c.what;
        EXPECT_EQ(back.body, "ready\n") << c.what;
    }
}

}  // namespace
