// The public catalogue pages' data from the real catalogue query: which models each group
// holds and in which order, the brand lists, the parts of a long page and the failure.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "page_data_fixture.hpp"
#include "page_data_view.hpp"
#include "public_site/catalogue_pages.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

const std::string kHondaLogo = "images/logo_brand/Logo Honda.png";

class CataloguePagesTest : public PageDataTest {};

const rendering::PageProvider kNewFuel = public_site::new_fuel_catalogue;
const rendering::PageProvider kUsedFuel = public_site::used_fuel_catalogue;
const rendering::PageProvider kNewEv = public_site::new_ev_catalogue;
const rendering::PageProvider kUsedEv = public_site::used_ev_catalogue;

TEST_F(CataloguePagesTest, NewFuelPageGroupsTheShownModelsByTypeAndFamily) {
    auto data = provide(kNewFuel);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(keys(*data), (Lines{"GroupFamily", "GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport",
                                  "GroupOthers", "Motorcycles", "Brand", "Sent", "Part", "More"}));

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

const Lines kFuelKeys = {"GroupAutomatic", "GroupFamily", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers"};

// Each category's families of "Sent", as family_groups lines.
std::map<std::string, Lines> sent(const rendering::PageData& data) {
    std::map<std::string, Lines> out;
    for (const std::string& key : kFuelKeys) {
        const tmpl::Value* families = at(data, "Sent").find(key);
        out[key] = families ? family_groups(*families) : Lines{"(missing)"};
    }
    return out;
}

std::map<std::string, Lines> categories(const rendering::PageData& data) {
    std::map<std::string, Lines> out;
    for (const std::string& key : kFuelKeys) out[key] = family_groups(at(data, key));
    return out;
}

TEST_F(CataloguePagesTest, SmallFuelCatalogueIsSentWhole) {
    auto page = provide(kNewFuel);
    auto rest = provide(kNewFuel, "part=rest");
    ASSERT_TRUE(page && rest);
    EXPECT_EQ(sent(*page), categories(*page));
    EXPECT_FALSE(at(*page, "More").as_bool());
    EXPECT_EQ(at(*page, "Part").as_text(), "");
    EXPECT_EQ(at(*rest, "Part").as_text(), "rest");
    for (const auto& [key, families] : sent(*rest)) EXPECT_EQ(families, Lines{}) << key;
    EXPECT_EQ(categories(*rest), categories(*page));
}

// Six more families of ten shown models: three automatic (after WAVE's one card, the
// automatic section holds 31 cards), three family. The page carries whole families until
// 48 cards: all automatic ones, then F0 and F1 (41, 51); F2 and every later section wait.
TEST_F(CataloguePagesTest, LongFuelCatalogueIsSentInTwoPartsThatMakeTheWhole) {
    std::string rows;
    for (int f = 0; f < 6; ++f) {
        const std::string family = (f < 3 ? "A" : "F") + std::to_string(f % 3);
        rows += "INSERT INTO TARVODB.PRODUCT_FAMILY (SERIE_NO, BRAND_NO, FML_NO, FML_NAME) VALUES ('002', 'HON', '" +
                family + "', 'FAM " + family + "');\n";
        rows += "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML (BRAND_NO, FML_NO, SERIE_NO, FML_STATUS) VALUES ('HON', '" +
                family + "', '002', 'O');\n";
        for (int m = 0; m < 10; ++m) {
            const std::string tech = family + "-" + std::to_string(m);
            rows += "INSERT INTO TARVODB.PRODUCT_PRODUCTDATA (BRAND_NO, SERIE_NO, FML_NO, PRODUCT_TECHNAME, PRODUCT_NAME1, "
                    "STD_SALEPRICE, PRODUCT_NUM, PTYPE_NO) VALUES ('HON', '002', '" + family + "', '" + tech + "', '" +
                    tech + "', " + std::to_string(40000 + m) + ", 1, 'N');\n";
            rows += "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE (PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, "
                    "PD_IMG) VALUES ('" + tech + "', 'HON', '002', '" + family.substr(0, 1) + "', 'O', NULL);\n";
        }
    }
    db_.run(rows);

    auto page = provide(kNewFuel);
    auto rest = provide(kNewFuel, "part=rest");
    auto all = provide(kNewFuel, "part=all");
    ASSERT_TRUE(page && rest && all);
    const std::map<std::string, Lines> whole = categories(*page);
    EXPECT_EQ(whole.at("GroupAutomatic").size(), 4u);
    EXPECT_EQ(whole.at("GroupFamily").size(), 3u);
    // Every answer has the whole catalogue under the category keys.
    EXPECT_EQ(categories(*rest), whole);
    EXPECT_EQ(categories(*all), whole);

    const std::map<std::string, Lines> first = sent(*page);
    const std::map<std::string, Lines> later = sent(*rest);
    EXPECT_EQ(first.at("GroupAutomatic"), whole.at("GroupAutomatic"));
    const tmpl::Value* first_families = at(*page, "Sent").find("GroupFamily");
    ASSERT_NE(first_families, nullptr);
    EXPECT_EQ(column(*first_families, "FamilyName"), (Lines{"FAM F0", "FAM F1"}));
    EXPECT_EQ(first.at("GroupSport"), Lines{});
    EXPECT_TRUE(at(*page, "More").as_bool());
    EXPECT_FALSE(at(*rest, "More").as_bool());
    EXPECT_FALSE(at(*all, "More").as_bool());
    // The two parts together are the whole, each family once and in its place.
    for (const std::string& key : kFuelKeys) {
        Lines joined = first.at(key);
        joined.insert(joined.end(), later.at(key).begin(), later.at(key).end());
        EXPECT_EQ(joined, whole.at(key)) << key;
    }
    EXPECT_EQ(sent(*all), whole);
    // Any other value asks for the page.
    auto odd = provide(kNewFuel, "part=everything");
    ASSERT_TRUE(odd);
    EXPECT_EQ(sent(*odd), first);
}

TEST_F(CataloguePagesTest, UsedFuelPageHasOnlyModelsInStockAndEveryKey) {
    auto data = provide(kUsedFuel);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(family_groups(at(*data, "GroupFamily")), (Lines{"WAVE|HONDA|1|" + kHondaLogo + ": WAVE110-U"}));
    for (const char* empty : {"GroupAutomatic", "GroupSport", "GroupSemiSport", "GroupMiniSport", "GroupOthers"}) {
        EXPECT_EQ(at(*data, empty).kind(), tmpl::Value::Kind::List) << empty;
        EXPECT_EQ(at(*data, empty).size(), 0u) << empty;
    }
    EXPECT_EQ(column(at(*data, "Brand"), "BrandName"), Lines{"HONDA"});
}

TEST_F(CataloguePagesTest, ElectricPagesSortShownModelsIntoPriceBandsInStockOrder) {
    auto data = provide(kNewEv);
    ASSERT_TRUE(data.has_value());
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

    auto used = provide(kUsedEv);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(column(at(*used, "GroupOne"), "ProductTechName"), Lines{"Y-USED"});
    for (const char* empty : {"GroupTwo", "GroupThree", "GroupFour"}) EXPECT_EQ(at(*used, empty).size(), 0u);
}

TEST_F(CataloguePagesTest, AFailingQueryLeavesEveryPageWithoutData) {
    db_.run("DROP TABLE TARVODB.PRODUCT_FAMILY");
    for (const auto& page : {kNewFuel, kUsedFuel, kNewEv, kUsedEv}) {
        EXPECT_TRUE(shown(page).unavailable());
        EXPECT_TRUE(shown(page, "part=rest").unavailable());
    }
}

}  // namespace
