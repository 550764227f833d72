// The two brand menus against real databases, on every backend the machine can run.
#include <gtest/gtest.h>

#include "rendering/navbar.hpp"
#include "sql_fixture.hpp"

using rendering::BrandInfo;
using rendering::BrandList;
using sql::testing::Backend;

namespace rendering {
void PrintTo(const BrandInfo& b, std::ostream* os) { *os << "{" << b.Name << " | " << b.Logo << "}"; }
}  // namespace rendering

namespace {

std::vector<std::string> names(const BrandList& list) {
    std::vector<std::string> out;
    if (!list.ok()) {
        ADD_FAILURE() << list.error().message;
        return out;
    }
    for (const BrandInfo& b : list.value()) out.push_back(b.Name);
    return out;
}

class NavbarTest : public ::testing::TestWithParam<Backend> {
protected:
    NavbarTest() {
        db_.run(
            "INSERT INTO TARVODB.product_basebrand (BRAND_NO, BRAND_NAME, SERIE_NO) VALUES "
            "('HON', 'HONDA  ', '002'),"          // trailing blanks as the ERP pads them
            "('HON', 'HONDA', '039'),"            // the same brand again under the electric series
            "('YAM', 'YAMAHA', '002'),"
            "('KTM', 'Ktm', '002'),"
            "('ARL', 'ARIEL', '002'),"
            "('ROY', 'Royal Enfield ', '002'),"
            "('SYM', 'SYM MOTOR', '002'),"        // excluded code
            "('YAD', 'Yadea', '002'),"            // excluded code in the fuel menu, electric in the EV menu
            "('TGR', 'TIGER', '002'),"            // excluded code
            "('NUL', NULL, '002'),"               // no name: left out
            "('GPX', 'GPX', '003'),"              // another series
            "('TLG', 'TAILG', '039'),"
            "('ZER', 'ZERO COST', '039'),"
            "('NUE', NULL, '039')");
        db_.run(
            "INSERT INTO TARVODB.PRODUCT_PRODUCTDATA (BRAND_NO, SERIE_NO, PRODUCT_TECHNAME, STD_SALEPRICE) VALUES "
            "('YAD', '039', 'Y1', 45000), ('YAD', '039', 'Y2', 39000), ('YAD', '039', 'Y0', 0),"
            "('TLG', '039', 'T1', 52000),"
            "('HON', '039', 'H1', 89000), ('HON', '002', 'H2', 30000),"  // the fuel model does not count
            "('ZER', '039', 'Z1', 0), ('ZER', '039', 'Z2', 0),"          // every model at 0: not in the menu
            "('NUE', '039', 'N1', 10000),"
            "('GPX', '002', 'G1', 20000)");
    }

    sql::testing::Databases db_;
};

TEST_P(NavbarTest, FuelMenuIsAlphabeticalWithoutExcludedCodesOrNamelessRows) {
    auto pool = db_.pool(GetParam());
    BrandList list = rendering::get_navbar_brands(*pool);
    ASSERT_TRUE(list.ok()) << list.error().message;
    std::vector<BrandInfo> expected{
        {"ARIEL", ""},
        {"HONDA", "images/logo_brand/Logo Honda.png"},
        {"Ktm", "images/logo_brand/Logo KTM.png"},
        {"Royal Enfield", "images/logo_brand/Logo Royal.png"},
        {"YAMAHA", "images/logo_brand/LOGO YAMAHA.png"},
    };
    EXPECT_EQ(list.value(), expected);
}

TEST_P(NavbarTest, EVMenuStartsWithTheCheapestPricedModelAndHasOnlyElectricLogos) {
    auto pool = db_.pool(GetParam());
    BrandList list = rendering::get_navbar_ev_brands(*pool);
    ASSERT_TRUE(list.ok()) << list.error().message;
    // HONDA comes once although two brand rows join its product; the brand whose every
    // model costs 0 and the nameless brand are left out.
    std::vector<BrandInfo> expected{
        {"Yadea", "images/logo_brand/Yadea_Logo.svg.png"},
        {"TAILG", "images/logo_brand/tailg_logo-removebg-preview.webp"},
        {"HONDA", ""},  // known to get_brand_logo, not to the EV menu
    };
    EXPECT_EQ(list.value(), expected);
}

TEST_P(NavbarTest, EVMenuFollowsAPriceChange) {
    db_.run("UPDATE TARVODB.PRODUCT_PRODUCTDATA SET STD_SALEPRICE = 1000 WHERE BRAND_NO = 'HON' AND SERIE_NO = '039'");
    auto pool = db_.pool(GetParam());
    EXPECT_EQ(names(rendering::get_navbar_ev_brands(*pool)), (std::vector<std::string>{"HONDA", "Yadea", "TAILG"}));
}

TEST_P(NavbarTest, AFailedQueryGivesTheError) {
    db_.run("DROP TABLE TARVODB.product_basebrand");
    auto pool = db_.pool(GetParam());
    for (const BrandList& list : {rendering::get_navbar_brands(*pool), rendering::get_navbar_ev_brands(*pool)}) {
        ASSERT_FALSE(list.ok());
        EXPECT_NE(list.error().message.find("product_basebrand"), std::string::npos) << list.error().message;
    }
}

TEST_P(NavbarTest, EmptyTablesGiveEmptyMenus) {
    db_.run("DELETE FROM TARVODB.product_basebrand");
    auto pool = db_.pool(GetParam());
    EXPECT_TRUE(names(rendering::get_navbar_brands(*pool)).empty());
    EXPECT_TRUE(names(rendering::get_navbar_ev_brands(*pool)).empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, NavbarTest, ::testing::ValuesIn(sql::testing::available_backends()),
                         sql::testing::backend_name);

}  // namespace
