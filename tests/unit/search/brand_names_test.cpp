// Brand names: a brand is found under its stored name and under both its Latin and Thai
// names, whichever script the catalogue stores it in.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <set>
#include <string>

#include "search/brand_names.hpp"
#include "search/fold.hpp"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(BrandNames, TableHasOneRowPerCodeAndNoEmptyName) {
    std::set<std::string_view> codes;
    for (const auto& row : search::kBrandNames) {
        EXPECT_TRUE(codes.insert(row.code).second) << row.code;
        EXPECT_FALSE(search::fold(row.latin).empty()) << row.code;
        EXPECT_FALSE(search::fold(row.thai).empty()) << row.code;
    }
}

TEST(BrandNames, EveryBrandIsFoundInBothScriptsWhicheverItIsStoredIn) {
    for (const auto& row : search::kBrandNames) {
        for (std::string_view stored : {row.latin, row.thai}) {
            const auto names = search::brand_aliases(row.code, stored);
            EXPECT_THAT(names, Contains(row.latin)) << row.code << " stored as " << stored;
            EXPECT_THAT(names, Contains(row.thai)) << row.code << " stored as " << stored;
        }
    }
}

TEST(BrandNames, StoredNameComesFirstAndNoNameTwice) {
    EXPECT_THAT(search::brand_aliases("HON", "HONDA"), ElementsAre("HONDA", "ฮอนด้า"));
    EXPECT_THAT(search::brand_aliases("HON", "ฮอนด้า"), ElementsAre("ฮอนด้า", "HONDA"));
    EXPECT_THAT(search::brand_aliases("HON", " Honda "), ElementsAre("Honda", "HONDA", "ฮอนด้า"));
}

TEST(BrandNames, CodeIsComparedWithoutBlanksOrCase) {
    EXPECT_THAT(search::brand_aliases("ymh  ", ""), ElementsAre("YAMAHA", "ยามาฮ่า"));
    EXPECT_THAT(search::brand_aliases(" GPX", "จีพีเอ็กซ์"), ElementsAre("จีพีเอ็กซ์", "GPX"));
}

TEST(BrandNames, StoredNameFindsTheBrandWithoutItsCode) {
    struct Case {
        const char* code;
        const char* stored;
        const char* other_script;
    } cases[] = {
        {"", "ยามาฮ่า", "YAMAHA"},
        {"XXX", "ยามาฮา", "YAMAHA"},  // stored without its tone mark
        {"", "suzuki", "ซูซูกิ"},
        {"", "Sur Ron", "เซอร์รอน"},  // "SUR-RON" with a space for the dash
        {"", "จีพีเอ็กซ์", "GPX"},
    };
    for (const auto& c : cases) EXPECT_THAT(search::brand_aliases(c.code, c.stored), Contains(c.other_script)) << c.stored;
}

TEST(BrandNames, UnknownBrandKeepsOnlyItsStoredName) {
    EXPECT_THAT(search::brand_aliases("ZON", "ZONTES"), ElementsAre("ZONTES"));
    EXPECT_THAT(search::brand_aliases("ZON", ""), IsEmpty());
    EXPECT_THAT(search::brand_aliases("", "  "), IsEmpty());
    // A stored name that merely contains a brand's name is another brand.
    EXPECT_THAT(search::brand_aliases("", "EMPIRE"), ElementsAre("EMPIRE"));
}

}  // namespace
