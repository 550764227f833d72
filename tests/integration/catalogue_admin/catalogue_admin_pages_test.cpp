// The back-office catalogue pages' data: the catalogue result of the page's listing, every
// model whatever its statuses; nothing when the query fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue_admin/routes.hpp"
#include "integration/public_site/page_data_fixture.hpp"
#include "integration/public_site/page_data_view.hpp"
#include "templates/to_value.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

// Ties a page's data provider to the listing it must show. The page name serves only to label
// failed expectations.
struct AdminPage {
    const char* page;
    rendering::PageProvider data;
    catalogue::Listing listing;
};

// The four pairings of new or used with fuel or electric. A provider wired to the wrong listing is
// caught by comparing it with a fetch of the listing named in its row.
const AdminPage kPages[] = {
    {"main_motorcycle_fuel", catalogue_admin::new_fuel_list, catalogue::kNewFuel},
    {"main_used_motorcycle_fuel", catalogue_admin::used_fuel_list, catalogue::kUsedFuel},
    {"main_motorcycle_ev", catalogue_admin::new_ev_list, catalogue::kNewElectric},
    {"main_used_motorcycle_ev", catalogue_admin::used_ev_list, catalogue::kUsedElectric},
};

class CatalogueAdminPagesTest : public PageDataTest {};

TEST_F(CatalogueAdminPagesTest, EachPageGetsItsListingsCatalogueUnchanged) {
    for (const AdminPage& p : kPages) {
        auto data = provide(p.data);
        ASSERT_TRUE(data.has_value()) << p.page;
        // Lines is a vector, so the order of the keys counts as well as their names.
        EXPECT_EQ(keys(*data), (Lines{"Motorcycles", "BrandGroups", "Brands", "ProductTypes"})) << p.page;

        // The expected data is fetched from the same database with Gather::everything, so the test
        // follows the fixture's rows and needs no copy of them.
        auto expected = catalogue::fetch(*app_.db, p.listing, catalogue::Gather::everything);
        ASSERT_TRUE(expected.ok());
        // Guards the comparison below, which two empty results would pass as well.
        EXPECT_FALSE(expected.value().ProductTypes.empty()) << p.page;
        // The whole record, field by field and in row order, as the template sees it.
        for (const auto& entry : *data) {
            const std::string& key = entry.first;  // a plain name: lambdas may not capture bindings
            const tmpl::Value& value = entry.second;
            tmpl::Value same;
            // Finds the record's field whose name is the key. The lambda is generic because the
            // fields differ in type; if no name matches, `same` stays a default Value.
            reflect::for_each_field(expected.value(), [&](std::string_view name, const auto& field) {
                if (name == key) same = tmpl::to_value(field);
            });
            EXPECT_EQ(tmpl::text_of(value), tmpl::text_of(same)) << p.page << " " << key;
        }
    }
}

TEST_F(CatalogueAdminPagesTest, HiddenModelsAreListedWithTheirStatuses) {
    auto data = provide(catalogue_admin::new_fuel_list);
    ASSERT_TRUE(data.has_value());
    const tmpl::Value& models = at(*data, "Motorcycles");
    ASSERT_EQ(models.kind(), tmpl::Value::Kind::List);
    // What each model must show, with "" for an empty text. SCOOPY has the status C itself, while
    // ADV160 has O under a family with C; both must still be listed, next to NOSET, which has no
    // status of its own.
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
        // The loop passes over other models without a check, so a model missing from the list
        // would go unnoticed without this flag. There is no break: if a name is listed twice, both
        // entries are checked.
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
    // Compared in order, so these two lists also fix the sequence in which the types and brands
    // reach the page.
    EXPECT_EQ(column(at(*data, "ProductTypes"), "PT_NO"), (Lines{"Z", "A", "F", "MN-S", "SM-S", "S"}));
    EXPECT_EQ(column(at(*data, "BrandGroups"), "BrandName"), (Lines{"จีพีเอ็กซ์", "HONDA", "YAMAHA"}));
}

// Staff would take an empty list for an empty catalogue: the page is unavailable instead.
TEST_F(CatalogueAdminPagesTest, AFailingQueryMakesThePageUnavailable) {
    // Removes the table of the model settings, so that the catalogue query fails for all four
    // listings while the rest of the database stays in place.
    db_.run("DROP TABLE CONFIG.NEWPXR_PRODUCTDATAUPDATE");
    for (const AdminPage& p : kPages) EXPECT_TRUE(shown(p.data).unavailable()) << p.page;
}

}  // namespace
