/*
 * Turns a brand name into a picture path by normalising the name, then scanning a fixed table
 * whose keys are written in capitals.
 */
#include "catalogue/brand_logo.hpp"

#include <array>
#include <utility>

#include "text/text.hpp"

namespace catalogue {
namespace {

constexpr std::string_view kLogoFolder = "images/logo_brand/";

// Keep the size equal to the number of rows: a spare slot would hold an empty key, so an empty
// brand name would match it and return the bare folder.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kLogos{{
    {"BAJAJ", "Logo Bajaj.png"},
    {"GPX", "Logo Gpx.png"},
    {"HONDA", "Logo Honda.png"},
    {"KAWASAKI", "Logo kawa.png"},
    {"KTM", "Logo KTM.png"},
    {"ROYAL ENFIELD", "Logo Royal.png"},
    {"RYUKA", "Logo Ryuka.png"},
    {"SCOMADI", "Logo Scomadi.png"},
    {"SUZUKI", "Logo Suzuki.png"},
    {"VESPA", "Logo Vespa.png"},
    {"YAMAHA", "LOGO YAMAHA.png"},
    {"CYCLONE", "CYCLONE.png"},
    {"STALLIONS", "STALLIONS.png"},
    {"MOTO PARILLA", "Moto Parilla.png"},
    {"YADEA", "Yadea_Logo.svg.png"},
    {"TAILG", "tailg_logo-removebg-preview.webp"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kEVLogos{{
    {"YADEA", "Yadea_Logo.svg.png"},
    {"TAILG", "tailg_logo-removebg-preview.webp"},
}};

// A template because the two tables differ in length and so in type. " Honda " arrives from
// get_brand_logo as "HONDA" and gives "images/logo_brand/Logo Honda.png".
template <class Table>
std::string look_up(const Table& table, const std::string& key) {
    for (const auto& [name, file] : table)
        if (name == key) return std::string(kLogoFolder) + std::string(file);
    return {};
}

}  // namespace

std::string get_brand_logo(std::string_view brand_name) {
    return look_up(kLogos, text::to_upper_ascii(text::trim_space(brand_name)));
}

// "Honda" gives an empty string here, as does "YADEA " with its trailing blank.
std::string get_ev_brand_logo(std::string_view brand_name) {
    return look_up(kEVLogos, text::to_upper_ascii(brand_name));
}

}  // namespace catalogue
