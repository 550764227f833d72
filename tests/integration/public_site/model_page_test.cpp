// The model pages' data from the real catalogue query: which addresses show a model, the
// model row chosen, stock, the family's other models, and the links of the catalogue pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_data_fixture.hpp"
#include "page_data_view.hpp"
#include "public_site/catalogue_pages.hpp"
#include "public_site/model_page.hpp"

namespace {

using namespace page_data_view;
using Lines = std::vector<std::string>;

class ModelPageTest : public PageDataTest {
protected:
    // The model page at rest below the catalogue page of that name.
    rendering::PageResult model_page(std::string_view page, std::string_view rest) {
        return shown([page](const rendering::PageCall& call) { return public_site::model_page_data(call, page); }, {},
                     rest);
    }
    std::optional<rendering::PageData> model(std::string_view page, std::string_view rest) {
        rendering::PageResult found = model_page(page, rest);
        if (!found.found()) return std::nullopt;
        return std::move(found.data());
    }
};

TEST_F(ModelPageTest, AListedModelShowsWithItsStockAndTheOtherModelsOfItsFamily) {
    auto data = model("product_motorcycle", "HON/CB300");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(keys(*data), (Lines{"Model", "InStock", "FamilyName", "Family", "CataloguePage", "CatalogueTitle"}));
    // The shown name CB300R differs from the technical name CB300, and it is the technical name
    // that the address uses.
    EXPECT_EQ(field(at(*data, "Model"), "ModelName"), "CB300R");
    EXPECT_EQ(field(at(*data, "Model"), "ModelPage"), "/product_motorcycle/HON/CB300");
    EXPECT_EQ(at(*data, "InStock").as_bool(), true);
    EXPECT_EQ(tmpl::text_of(at(*data, "FamilyName")), "STREET");
    // Same family name and brand; YAMAHA's STREET is another brand's family.
    EXPECT_EQ(column(at(*data, "Family"), "ProductTechName"), Lines{"CB150"});
    EXPECT_EQ(column(at(*data, "Family"), "ModelPage"), Lines{"/product_motorcycle/HON/CB150"});
    EXPECT_EQ(tmpl::text_of(at(*data, "CatalogueTitle")), "รถจักรยานยนต์ใหม่");

    // A new model without units still has its page and only reports InStock as false; a used one
    // without units has no page, as the address cases below check.
    auto no_units = model("product_motorcycle", "HON/CB150");
    ASSERT_TRUE(no_units.has_value());
    EXPECT_EQ(at(*no_units, "InStock").as_bool(), false);
}

TEST_F(ModelPageTest, AModelListedTwiceShowsOnceAndCodesWithBlanksAreFoundTrimmed) {
    auto wave = model("product_motorcycle", "HON/WAVE110");
    ASSERT_TRUE(wave.has_value());
    // WAVE125 shares the family name under another family code, NOPTYPE has no type;
    // WAVE110's second row is the model itself.
    EXPECT_EQ(column(at(*wave, "Family"), "ProductTechName"), (Lines{"NOPTYPE", "WAVE125"}));
    // For these codes it is enough that the trimmed address finds a model; together they cover the
    // new, used and electric pages.
    EXPECT_TRUE(model("product_motorcycle", "YMH/YM-STREET").has_value());
    EXPECT_TRUE(model("product_used_motorcycle", "HON/WAVE110-U").has_value());
    EXPECT_TRUE(model("product_ev", "AIM/A-40000").has_value());
}

TEST_F(ModelPageTest, AddressesThatTheCatalogueDoesNotListShowNothing) {
    const struct {
        const char* page;
        const char* rest;
        const char* why;
    } cases[] = {
        {"product_motorcycle", "HON/SCOOPY", "model hidden"},
        {"product_motorcycle", "HON/ADV160", "family hidden"},
        {"product_motorcycle", "HON/PCX160", "family without settings"},
        {"product_motorcycle", "HON/NOSET", "model without settings"},
        {"product_motorcycle", "HON/TRIKE", "excluded from the catalogue"},
        {"product_motorcycle", "YMH/CB300", "another brand's code"},
        {"product_motorcycle", "HON/cb300", "letter case counts"},
        {"product_motorcycle", "HON/NOPE", "unknown"},
        {"product_ev", "HON/CB300", "listed on another page"},
        {"product_used_motorcycle", "HON/WAVE125-U", "used without units"},
        {"product_ev", "YMH/Y-NEG", "electric without a price"},
        {"product_motorcycle", "HON", "no technical name"},
        {"product_motorcycle", "HON/", "empty technical name"},
        {"product_motorcycle", "/CB300", "empty brand"},
        {"no_such_page", "HON/CB300", "no such catalogue"},
    };
    for (const auto& c : cases) {
        const rendering::PageResult page = model_page(c.page, c.rest);
        EXPECT_FALSE(page.found()) << c.why;
        EXPECT_FALSE(page.unavailable()) << c.why;
    }
}

// A catalogue that cannot be read says nothing of the model: the page is unavailable, not missing.
TEST_F(ModelPageTest, AModelIsUnavailableWhileTheCatalogueCannotBeRead) {
    db_.run("ALTER TABLE TARVODB.product_basebrand RENAME TO brand_rows");
    const rendering::PageResult page = model_page("product_motorcycle", "HON/CB300");
    EXPECT_FALSE(page.found());
    EXPECT_TRUE(page.unavailable());
}

// A model the ERP does not have is answered from one keyed lookup, before the catalogue
// query: with that query failing (a table only it joins is gone), such addresses are still
// not found, while models the ERP has wait for the catalogue.
TEST_F(ModelPageTest, AModelTheErpDoesNotHaveIsNotFoundWithoutTheCatalogueQuery) {
    db_.run("ALTER TABLE TARVODB.PRODUCT_FAMILY RENAME TO family_rows");
    const struct {
        const char* page;
        const char* rest;
        bool exists;
    } cases[] = {
        {"product_motorcycle", "HON/NOPE", false},
        {"product_motorcycle", "YMH/CB300", false},       // another brand's code
        {"product_motorcycle", "HON/cb300", false},       // letter case counts
        {"product_ev", "HON/CB300", false},               // a fuel model on an electric page
        {"product_used_motorcycle", "HON/CB300", false},  // a new model on the used page
        {"product_motorcycle", "HON/WAVE110-U", false},   // a used model on the new page
        {"product_motorcycle", "HON/CB300", true},
        {"product_motorcycle", "YMH/YM-STREET", true},    // codes stored with trailing blanks
        {"product_motorcycle", "HON/SCOOPY", true},       // hidden: only the catalogue tells
        {"product_used_ev", "YAD/Y-USED", true},
    };
    for (const auto& c : cases) {
        const rendering::PageResult page = model_page(c.page, c.rest);
        EXPECT_FALSE(page.found()) << c.page << "/" << c.rest;
        EXPECT_EQ(page.unavailable(), c.exists) << c.page << "/" << c.rest;
    }
    // And with the product table itself gone, nothing can be told.
    db_.run("ALTER TABLE TARVODB.PRODUCT_PRODUCTDATA RENAME TO product_rows");
    EXPECT_TRUE(model_page("product_motorcycle", "HON/NOPE").unavailable());
}

TEST_F(ModelPageTest, CataloguePagesLinkTheModelsTheyShow) {
    auto data = provide(public_site::new_fuel_catalogue);
    ASSERT_TRUE(data.has_value());
    const Lines techs = column(at(*data, "Motorcycles"), "ProductTechName");
    const Lines pages = column(at(*data, "Motorcycles"), "ModelPage");
    ASSERT_EQ(techs.size(), pages.size());
    for (std::size_t i = 0; i < techs.size(); ++i) {
        const bool hidden = techs[i] == "SCOOPY" || techs[i] == "ADV160" || techs[i] == "PCX160" || techs[i] == "NOSET";
        EXPECT_EQ(pages[i].empty(), hidden) << techs[i] << " " << pages[i];
    }

    catalogue::MotorcycleFuel odd;
    odd.BrandNo = "H&N";
    odd.ProductTechName = "AB CD/2?#";
    EXPECT_EQ(public_site::model_page_path("product_ev", odd), "/product_ev/H%26N/AB%20CD%2F2%3F%23");
}

}  // namespace
