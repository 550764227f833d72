// The catalogue's rules on hand-made models: visibility, what a page of each variant lists,
// fuel categories, electric price bands, the two sort orders, family groups and the
// brand/family grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "catalogue/rules.hpp"

namespace {

using catalogue::FamilyGroup;
using catalogue::MotorcycleFuel;

// Leaves both status fields untouched, so tests of visibility build their models themselves. The
// logo is derived from m.BrandName because brand has already been moved from.
MotorcycleFuel model(std::string tech, std::string brand, std::string family, double price, std::int64_t count) {
    MotorcycleFuel m;
    m.ProductTechName = std::move(tech);
    m.BrandName = std::move(brand);
    m.BrandLogo = "logo of " + m.BrandName;
    m.ModelFName = std::move(family);
    m.Price = price;
    m.Count = count;
    return m;
}

// Reduces a list to its names in order, so one comparison checks both which models are present and
// how they are sorted.
std::vector<std::string> techs(const std::vector<MotorcycleFuel>& models) {
    std::vector<std::string> out;
    for (const auto& m : models) out.push_back(m.ProductTechName);
    return out;
}

// Each failing row differs from the passing one in a single status: empty, another letter, lower
// case, a space or a doubled letter.
TEST(Visibility, OnlyBothStatusesExactlyOShowAModel) {
    struct Case {
        const char* model_status;
        const char* family_status;
        bool shown;
    } cases[] = {
        {"O", "O", true}, {"O", "", false}, {"", "O", false}, {"O", "C", false}, {"C", "O", false},
        {"o", "O", false}, {"O ", "O", false}, {" O", "O", false}, {"O", "OO", false},
    };
    for (const Case& c : cases) {
        MotorcycleFuel m;
        m.PdStatus = c.model_status;
        m.FmlStatus = c.family_status;
        EXPECT_EQ(catalogue::is_shown(m), c.shown) << "'" << c.model_status << "' '" << c.family_status << "'";
    }
}

// The fuel page asks only for visibility, so prices 0 and -1 stay listed there. The electric page
// also needs a price above 0, and a hidden model is on neither page whatever its price.
TEST(Listing, ShownModelsAndElectricOnesOnlyWithAPriceBand) {
    struct Case {
        const char* status;
        double price;
        bool fuel_page;
        bool electric_page;
    } cases[] = {
        {"O", 45000, true, true}, {"O", 0.01, true, true}, {"O", 0, true, false}, {"O", -1, true, false},
        {"C", 45000, false, false},
    };
    for (const Case& c : cases) {
        MotorcycleFuel m;
        m.PdStatus = c.status;
        m.FmlStatus = "O";
        m.Price = c.price;
        EXPECT_EQ(catalogue::is_listed(m, catalogue::Variant::fuel), c.fuel_page) << c.status << " " << c.price;
        EXPECT_EQ(catalogue::is_listed(m, catalogue::Variant::electric), c.electric_page) << c.status << " " << c.price;
    }
}

// Only outer white space is dropped: " A " is automatic, but "A S" keeps its inner space and
// matches no code. Unmatched codes fall into GroupOthers, so every model gets a category.
TEST(FuelCategory, ChosenByTheTrimmedTypeCodeCaseSensitively) {
    struct Case {
        const char* pt_no;
        const char* key;
    } cases[] = {
        {"A", "GroupAutomatic"}, {"F", "GroupFamily"}, {"S", "GroupSport"}, {"MN-S", "GroupMiniSport"},
        {"SM-S", "GroupSemiSport"}, {" A ", "GroupAutomatic"}, {"\tMN-S\n", "GroupMiniSport"},
        {"SM-S\u00A0", "GroupSemiSport"},  // a no-break space is white space too
        {"a", "GroupOthers"}, {"mn-s", "GroupOthers"}, {"", "GroupOthers"}, {"X", "GroupOthers"},
        {"AS", "GroupOthers"}, {"A S", "GroupOthers"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue::fuel_category_key(c.pt_no), c.key) << "'" << c.pt_no << "'";
    }
}

// Each bound is tried with the next satang above it: 20000 is still GroupOne and 20000.01 is
// GroupTwo. Zero and below have no band, and the last band is tried as far as 1e9.
TEST(EvPriceBand, BoundsBelongToTheLowerBand) {
    struct Case {
        double price;
        const char* key;  // nullptr: no band
    } cases[] = {
        {-1, nullptr}, {0, nullptr}, {0.01, "GroupOne"}, {20000, "GroupOne"}, {20000.01, "GroupTwo"},
        {30000, "GroupTwo"}, {30000.01, "GroupThree"}, {40000, "GroupThree"}, {40000.01, "GroupFour"},
        {1e9, "GroupFour"},
    };
    for (const Case& c : cases) {
        auto band = catalogue::ev_price_band_key(c.price);
        // Handled apart because a null pointer must not reach the string comparison below.
        if (c.key == nullptr) {
            EXPECT_FALSE(band.has_value()) << c.price;
        } else {
            // ASSERT leaves the test here, so an empty optional is never dereferenced on the next
            // line.
            ASSERT_TRUE(band.has_value()) << c.price;
            EXPECT_EQ(*band, c.key) << c.price;
        }
    }
}

// No two models tie under either order, so the results are fixed although std::sort is not stable.
TEST(SortOrders, StockFirstThenPriceOrBrandThenPrice) {
    std::vector<MotorcycleFuel> models = {
        model("no-stock-cheap", "HONDA", "F", 10000, 0),   model("stock-dear", "YAMAHA", "F", 90000, 3),
        model("no-stock-dear", "AIMA", "F", 50000, 0),     model("stock-cheap", "YAMAHA", "F", 20000, 1),
        model("stock-thai", "จีพีเอ็กซ์", "F", 1000, 1), model("stock-honda", "HONDA", "F", 95000, 2),
    };
    auto by_stock = models;
    std::sort(by_stock.begin(), by_stock.end(), catalogue::stock_order);
    // Stock counts only as some or none: stock-cheap with 1 precedes stock-dear with 3, because
    // 20000 is less than 90000.
    EXPECT_EQ(techs(by_stock), (std::vector<std::string>{"stock-thai", "stock-cheap", "stock-dear", "stock-honda",
                                                         "no-stock-cheap", "no-stock-dear"}));

    // Brand outranks price here: the HONDA at 95000 precedes the YAMAHA at 20000, and without
    // stock AIMA at 50000 precedes HONDA at 10000.
    auto by_family = models;
    std::sort(by_family.begin(), by_family.end(), catalogue::family_order);
    // Latin brand names come before Thai ones: byte order.
    EXPECT_EQ(techs(by_family), (std::vector<std::string>{"stock-honda", "stock-cheap", "stock-dear", "stock-thai",
                                                          "no-stock-dear", "no-stock-cheap"}));
}

// Groups appear in the order their names are first met, while the models inside each are sorted
// with stock first, then by price.
TEST(GroupByFamily, KeyedByTrimmedNameWithTheFirstModelsBrand) {
    std::vector<MotorcycleFuel> models = {
        model("h-street-1", "HONDA", "STREET", 120000, 0),
        model("blank", "HONDA", "   ", 30000, 0),
        model("y-street", "YAMAHA", " STREET\t", 80000, 1),
        model("empty", "GPX", "", 31000, 2),
        model("h-street-2", "HONDA", "STREET", 90000, 0),
        model("lower", "HONDA", "street", 10000, 0),
    };
    auto groups = catalogue::group_by_family(models);
    // Stops the test before groups is indexed beyond its end.
    ASSERT_EQ(groups.size(), 3u);

    EXPECT_EQ(groups[0].FamilyName, "STREET");
    // The brand comes from h-street-1, the first model in the input, although y-street, a YAMAHA,
    // is sorted to the front of the group.
    EXPECT_EQ(groups[0].BrandName, "HONDA");
    EXPECT_EQ(groups[0].BrandLogo, "logo of HONDA");
    // The number of models, not their stock, which adds up to 1 here.
    EXPECT_EQ(groups[0].TotalCount, 3);
    EXPECT_EQ(techs(groups[0].Motorcycles), (std::vector<std::string>{"y-street", "h-street-2", "h-street-1"}));

    // Blank and empty family names share this one fallback group, and its brand is again that of
    // the first model met.
    EXPECT_EQ(groups[1].FamilyName, "อื่นๆ");
    EXPECT_EQ(groups[1].BrandName, "HONDA");
    EXPECT_EQ(groups[1].TotalCount, 2);
    EXPECT_EQ(techs(groups[1].Motorcycles), (std::vector<std::string>{"empty", "blank"}));

    // Names are trimmed but keep their case, so "street" does not join "STREET".
    EXPECT_EQ(groups[2].FamilyName, "street");
    EXPECT_EQ(groups[2].TotalCount, 1);

    EXPECT_TRUE(catalogue::group_by_family({}).empty());
}

// The brand list decides both order and membership: YAMAHA leads although a HONDA model comes
// first, and the model of UNLISTED is dropped.
TEST(GroupByBrandAndFamily, BrandsInListOrderFamiliesByFirstModelKeysAsStored) {
    std::vector<MotorcycleFuel> models = {
        model("h1", "HONDA", "WAVE", 1, 0),   model("y1", "YAMAHA", "NMAX", 1, 0), model("h2", "HONDA", "CLICK", 1, 0),
        model("h3", "HONDA", "WAVE", 1, 0),   model("h4", "HONDA", "WAVE ", 1, 0), model("x1", "UNLISTED", "X", 1, 0),
        model("y2", "YAMAHA", "WAVE", 1, 0),
    };
    auto groups = catalogue::group_by_brand_and_family(models, {"YAMAHA", "KAWASAKI", "HONDA", "YAMAHA"});
    ASSERT_EQ(groups.size(), 2u);  // KAWASAKI has no model; YAMAHA named twice gets one group
    EXPECT_EQ(groups[0].BrandName, "YAMAHA");
    ASSERT_EQ(groups[0].Families.size(), 2u);
    EXPECT_EQ(groups[0].Families[0].FamilyName, "NMAX");
    // Families are kept per brand, so this WAVE holds only y2 and none of HONDA's models.
    EXPECT_EQ(groups[0].Families[1].FamilyName, "WAVE");
    EXPECT_EQ(techs(groups[0].Families[1].Motorcycles), std::vector<std::string>{"y2"});

    EXPECT_EQ(groups[1].BrandName, "HONDA");
    ASSERT_EQ(groups[1].Families.size(), 3u);
    EXPECT_EQ(groups[1].Families[0].FamilyName, "WAVE");
    // h4 is absent because its family is stored as "WAVE " with a trailing space, which makes a
    // group of its own below.
    EXPECT_EQ(techs(groups[1].Families[0].Motorcycles), (std::vector<std::string>{"h1", "h3"}));
    EXPECT_EQ(groups[1].Families[1].FamilyName, "CLICK");
    EXPECT_EQ(groups[1].Families[2].FamilyName, "WAVE ");  // no trimming in these keys
    // Unlike group_by_family, this grouping fills only the name and the models of a family;
    // TotalCount stays 0 even for the WAVE group with two models.
    for (const auto& family : groups[1].Families) {
        EXPECT_EQ(family.BrandName, "");
        EXPECT_EQ(family.BrandLogo, "");
        EXPECT_EQ(family.TotalCount, 0);
    }
}

}  // namespace
