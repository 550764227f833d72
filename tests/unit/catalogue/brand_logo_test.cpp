/*
 * Checks the two brand-to-logo lookups, which return a path or, for an unknown brand, an empty
 * string.
 */
#include <gtest/gtest.h>

#include "catalogue/brand_logo.hpp"

using catalogue::get_brand_logo;
using catalogue::get_ev_brand_logo;

// The whole name must match: "HONDA MOTOR" finds nothing, and neither does "ROYAL  ENFIELD",
// because trimming leaves its doubled inner space alone.
TEST(BrandLogo, MatchesTheTrimmedNameInCapitals) {
    struct Case {
        const char* name;
        const char* logo;
    } cases[] = {
        {"HONDA", "images/logo_brand/Logo Honda.png"},
        {"Honda", "images/logo_brand/Logo Honda.png"},
        {"  honda \t", "images/logo_brand/Logo Honda.png"},
        {"ROYAL ENFIELD", "images/logo_brand/Logo Royal.png"},
        {"Royal Enfield ", "images/logo_brand/Logo Royal.png"},
        {"YAMAHA", "images/logo_brand/LOGO YAMAHA.png"},
        {"kawasaki", "images/logo_brand/Logo kawa.png"},
        {"Moto Parilla", "images/logo_brand/Moto Parilla.png"},
        {"tailg", "images/logo_brand/tailg_logo-removebg-preview.webp"},
        {"HONDA MOTOR", ""},
        {"ROYAL  ENFIELD", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(get_brand_logo(c.name), c.logo) << c.name;
}

// HONDA has a logo in the general lookup but none here. Case is ignored in both, so "Yadea"
// matches while "YADEA " fails on its trailing space alone.
TEST(BrandLogo, EVMenuKnowsOnlyTheElectricBrands) {
    EXPECT_EQ(get_ev_brand_logo("Yadea"), "images/logo_brand/Yadea_Logo.svg.png");
    EXPECT_EQ(get_ev_brand_logo("TAILG"), "images/logo_brand/tailg_logo-removebg-preview.webp");
    EXPECT_EQ(get_ev_brand_logo("HONDA"), "");
    EXPECT_EQ(get_ev_brand_logo("YADEA "), "");  // not trimmed in the EV menu
}
