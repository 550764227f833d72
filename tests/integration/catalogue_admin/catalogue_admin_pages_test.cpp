// The back-office catalogue pages' data: the catalogue result of the page's kind, every
// model whatever its statuses, with the page's log line; nothing when the query fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_admin/routes.hpp"
#include "integration/public_site/page_data_view.hpp"
#include "integration/public_site/providers_fixture.hpp"
#include "log/log.hpp"
#include "catalogue/catalogue.hpp"
#include "templates/to_value.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

struct AdminPage {
    const char* page;
    sql::Result<catalogue::CatalogueResult> (*catalogue)(sql::Pool&);
    const char* log_line;
};

const AdminPage kPages[] = {
    {"backend_setting/main_motorcycle_fuel", catalogue::get_motorcycle_fuel_data, "Fetching motorcycle fuel data..."},
    {"backend_setting/main_used_motorcycle_fuel", catalogue::get_used_motorcycle_fuel_data,
     "Fetching used motorcycle fuel data..."},
    {"backend_setting/main_motorcycle_ev", catalogue::get_motorcycle_ev_data, "Fetching motorcycle EV data..."},
    {"backend_setting/main_used_motorcycle_ev", catalogue::get_used_motorcycle_ev_data,
     "Fetching used motorcycle EV data..."},
};

class CatalogueAdminPagesTest : public CatalogueProvidersTest {
protected:
    CatalogueAdminPagesTest() : CatalogueProvidersTest(catalogue_admin::add_page_providers) {}
};

TEST_F(CatalogueAdminPagesTest, EachPageGetsItsKindsCatalogueUnchanged) {
    for (const AdminPage& p : kPages) {
        logging::Capture log;
        auto data = provide(p.page);
        ASSERT_TRUE(data.has_value()) << p.page;
        EXPECT_EQ(log.lines(), Lines{p.log_line}) << p.page;
        EXPECT_EQ(keys(*data), (Lines{"Motorcycles", "BrandGroups", "Brands", "ProductTypes"})) << p.page;

        auto expected = p.catalogue(*app_.db);
        ASSERT_TRUE(expected.ok());
        // The whole record, field by field and in row order, as the template sees it.
        for (const auto& entry : *data) {
            const std::string& key = entry.first;  // a plain name: lambdas may not capture bindings
            const tmpl::Value& value = entry.second;
            tmpl::Value same;
            reflect::for_each_field(expected.value(), [&](std::string_view name, const auto& field) {
                if (name == key) same = tmpl::to_value(field);
            });
            EXPECT_EQ(tmpl::text_of(value), tmpl::text_of(same)) << p.page << " " << key;
        }
    }
}

TEST_F(CatalogueAdminPagesTest, HiddenModelsAreListedWithTheirStatuses) {
    auto data = provide("backend_setting/main_motorcycle_fuel");
    ASSERT_TRUE(data.has_value());
    const tmpl::Value& models = at(*data, "Motorcycles");
    ASSERT_EQ(models.kind(), tmpl::Value::Kind::List);
    struct Case {
        const char* tech;
        const char* pd_status;
        const char* fml_status;
        const char* pt_no;
        const char* pd_img;
    } cases[] = {
        {"SCOOPY", "C", "O", "A", "scoopy.jpg"},
        {"NOSET", "", "O", "", ""},
        {"PCX160", "O", "", "A", ""},
        {"ADV160", "O", "C", "A", ""},
    };
    for (const Case& c : cases) {
        bool found = false;
        for (const tmpl::Value& m : models.as_list()) {
            if (field(m, "ProductTechName") != c.tech) continue;
            found = true;
            EXPECT_EQ(field(m, "PdStatus"), c.pd_status) << c.tech;
            EXPECT_EQ(field(m, "FmlStatus"), c.fml_status) << c.tech;
            EXPECT_EQ(field(m, "PtNo"), c.pt_no) << c.tech;
            EXPECT_EQ(field(m, "PdImg"), c.pd_img) << c.tech;
            EXPECT_EQ(field(m, "BrandNo"), "HON") << c.tech;
            EXPECT_EQ(field(m, "SerieNo"), "002") << c.tech;
        }
        EXPECT_TRUE(found) << c.tech;
    }
    EXPECT_EQ(column(at(*data, "ProductTypes"), "PT_NO"), (Lines{"Z", "A", "F", "MN-S", "SM-S", "S"}));
    EXPECT_EQ(column(at(*data, "BrandGroups"), "BrandName"), (Lines{"จีพีเอ็กซ์", "HONDA", "YAMAHA"}));
}

// Staff would take an empty list for an empty catalogue: the page is unavailable instead.
TEST_F(CatalogueAdminPagesTest, AFailingQueryMakesThePageUnavailable) {
    db_.run("DROP TABLE CONFIG.NEWPXR_PRODUCTDATAUPDATE");
    for (const AdminPage& p : kPages) {
        logging::Capture log;
        EXPECT_FALSE(provide(p.page).has_value()) << p.page;
        EXPECT_EQ(log.lines(), (Lines{p.log_line, "❌ Error fetching the catalogue for " + std::string(p.page) +
                                                      ": no such table: CONFIG.NEWPXR_PRODUCTDATAUPDATE"}))
            << p.page;
    }
}

TEST_F(CatalogueAdminPagesTest, ProvidersAreRegisteredUnderTheFourPageNamesOnly) {
    for (const AdminPage& p : kPages) EXPECT_NE(providers_.find(p.page), nullptr) << p.page;
    for (const char* page : {"product_motorcycle", "backend_setting/main", "main_motorcycle_fuel"}) {
        EXPECT_EQ(providers_.find(page), nullptr) << page;
    }
}

}  // namespace
