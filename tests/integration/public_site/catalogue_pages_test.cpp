// The public catalogue pages' data from the real catalogue query: which models each group
// holds and in which order, the brand lists, the log lines and the failure.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "log/log.hpp"
#include "page_data_view.hpp"
#include "providers_fixture.hpp"
#include "public_site/catalogue_pages.hpp"
#include "public_site/routes.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

const std::string kHondaLogo = "images/logo_brand/Logo Honda.png";

class CataloguePagesTest : public CatalogueProvidersTest {
protected:
    CataloguePagesTest() : CatalogueProvidersTest(public_site::add_page_providers) {}
};

TEST_F(CataloguePagesTest, NewFuelPageGroupsTheShownModelsByTypeAndFamily) {
    logging::Capture log;
    auto data = provide("product_motorcycle");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(log.lines(), Lines{"Fetching motorcycle fuel data for product_motorcycle..."});
    EXPECT_EQ(keys(*data), (Lines{"GroupFamily", "GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport",
                                  "GroupOthers", "Motorcycles", "Brand"}));

    // Hidden: SCOOPY (status C), PCX160 (no family row), ADV160 (family C), NOSET (no row).
    const std::map<std::string, Lines> groups = {
        {"GroupFamily", {}},
        {"GroupAutomatic", {"WAVE|HONDA|2|" + kHondaLogo + ": WAVE110 WAVE110"}},  // " A " is "A"
        // Same family name under two brands: one group with the first model's brand; in
        // stock first, then by brand name, then price.
        {"GroupSport", {"STREET|HONDA|3|" + kHondaLogo + ": CB300 YM-STREET CB150"}},
        {"GroupSemiSport", {"DEMON|จีพีเอ็กซ์|1|: DEMON150"}},
        {"GroupMiniSport", {"อื่นๆ|HONDA|1|" + kHondaLogo + ": BLANKFAM"}},
        // Lower-case "a" and no type at all; ordered by price.
        {"GroupOthers", {"WAVE|HONDA|2|" + kHondaLogo + ": NOPTYPE WAVE125"}},
    };
    for (const auto& [key, expected] : groups) EXPECT_EQ(family_groups(at(*data, key)), expected) << key;

    EXPECT_EQ(column(at(*data, "Motorcycles"), "ProductTechName").size(), 13u);  // every row, shown or not
    // Each shown brand once, in byte order: Latin before Thai.
    EXPECT_EQ(column(at(*data, "Brand"), "BrandName"), (Lines{"HONDA", "YAMAHA", "จีพีเอ็กซ์"}));
}

TEST_F(CataloguePagesTest, UsedFuelPageHasOnlyModelsInStockAndEveryKey) {
    auto data = provide("product_used_motorcycle");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(family_groups(at(*data, "GroupFamily")), (Lines{"WAVE|HONDA|1|" + kHondaLogo + ": WAVE110-U"}));
    for (const char* empty : {"GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers"}) {
        EXPECT_EQ(at(*data, empty).kind(), tmpl::Value::Kind::List) << empty;
        EXPECT_EQ(at(*data, empty).size(), 0u) << empty;
    }
    EXPECT_EQ(column(at(*data, "Brand"), "BrandName"), Lines{"HONDA"});
}

TEST_F(CataloguePagesTest, ElectricPagesSortShownModelsIntoPriceBandsInStockOrder) {
    logging::Capture log;
    auto data = provide("product_ev");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(log.lines(), Lines{"Fetching motorcycle EV data for product_ev..."});
    EXPECT_EQ(keys(*data), (Lines{"GroupOne", "GroupTwo", "GroupThree", "GroupFour", "Motorcycles", "Brands", "Brand"}));
    // Y-18000-STOCK has two rows (two unit groups) and stock, so it leads its band; Y-NEG
    // (price -1) and Y-HIDDEN (status C) are in no band.
    const std::map<std::string, Lines> bands = {
        {"GroupOne", {"Y-18000-STOCK", "Y-18000-STOCK", "Y-10000", "Y-20000"}},
        {"GroupTwo", {"Y-20000.01", "Y-30000"}},
        {"GroupThree", {"A-40000"}},
        {"GroupFour", {"A-40000.01", "H-EV"}},
    };
    for (const auto& [key, expected] : bands) EXPECT_EQ(column(at(*data, key), "ProductTechName"), expected) << key;
    EXPECT_EQ(column(at(*data, "Motorcycles"), "ProductTechName").size(), 11u);
    // The electric brand list itself, brands without a shown model included.
    const tmpl::Value& brands = at(*data, "Brands");
    ASSERT_EQ(brands.kind(), tmpl::Value::Kind::List);
    Lines names;
    for (const auto& b : brands.as_list()) names.push_back(tmpl::text_of(b));
    EXPECT_EQ(names, (Lines{"AIMA", "TAILG", "YADEA"}));
    // The brands of the shown models, for the page's brand buttons: HONDA has an electric
    // model though the electric brand list leaves it out, and TAILG has none shown.
    EXPECT_EQ(column(at(*data, "Brand"), "BrandName"), (Lines{"AIMA", "HONDA", "YADEA"}));

    auto used = provide("product_used_ev");
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(column(at(*used, "GroupOne"), "ProductTechName"), Lines{"Y-USED"});
    for (const char* empty : {"GroupTwo", "GroupThree", "GroupFour"}) EXPECT_EQ(at(*used, empty).size(), 0u);
}

TEST_F(CataloguePagesTest, AFailingQueryGivesNoPageDataAndOneErrorLine) {
    db_.run("DROP TABLE TARVODB.PRODUCT_FAMILY");
    struct Case {
        const char* page;
        const char* fetching;
        const char* error_start;
    } cases[] = {
        {"product_motorcycle", "Fetching motorcycle fuel data for product_motorcycle...",
         "Error fetching motorcycle fuel data: "},
        {"product_used_motorcycle", "Fetching motorcycle fuel data for product_used_motorcycle...",
         "Error fetching motorcycle fuel data: "},
        {"product_ev", "Fetching motorcycle EV data for product_ev...", "Error fetching EV data: "},
        {"product_used_ev", "Fetching motorcycle EV data for product_used_ev...", "Error fetching EV data: "},
    };
    for (const Case& c : cases) {
        logging::Capture log;
        EXPECT_FALSE(provide(c.page).has_value()) << c.page;
        Lines lines = log.lines();
        ASSERT_EQ(lines.size(), 2u) << log.joined();
        EXPECT_EQ(lines[0], c.fetching);
        EXPECT_EQ(lines[1].rfind(c.error_start, 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("PRODUCT_FAMILY"), std::string::npos) << lines[1];
    }
}

TEST_F(CataloguePagesTest, TheFourCataloguePagesHaveProvidersUnderTheirExactNames) {
    for (const char* page : {"product_motorcycle", "product_used_motorcycle", "product_ev", "product_used_ev"}) {
        EXPECT_NE(providers_.find(page), nullptr) << page;
    }
    for (const char* page : {"product_motorcycle.html", "product_ev/", "backend_setting/main_motorcycle_fuel"}) {
        EXPECT_EQ(providers_.find(page), nullptr) << page;
    }
}

}  // namespace
