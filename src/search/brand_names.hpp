// The Latin and Thai names of the brands the ERP holds, so that a search in either script
// finds models whose brand the catalogue stores in the other ("yamaha" finds a brand stored
// as "ยามาฮ่า", "ฮอนดา" finds "HONDA").
#pragma once

#include <string_view>
#include <vector>

namespace search {

struct BrandName {
    std::string_view code;   // the ERP's BRAND_NO
    std::string_view latin;  // as written on the brand's logo
    std::string_view thai;   // as Thai dealers and visitors write it
};

// One row per brand; a new brand is one more row.
inline constexpr BrandName kBrandNames[] = {
    // Fuel.
    {"BAJ", "BAJAJ", "บาจาจ"},
    {"CYC", "CYCLONE", "ไซโคลน"},
    {"GPX", "GPX", "จีพีเอ็กซ์"},
    {"HON", "HONDA", "ฮอนด้า"},
    {"KTM", "KTM", "เคทีเอ็ม"},
    {"KWS", "KAWASAKI", "คาวาซากิ"},
    {"MTP", "MOTO PARILLA", "โมโต พาริลลา"},
    {"RYE", "ROYAL ENFIELD", "รอยัล เอ็นฟิลด์"},
    {"RYU", "RYUKA", "ริวก้า"},
    {"SCO", "SCOMADI", "สโคมาดิ"},
    {"STL", "STALLIONS", "สตาเลี่ยน"},
    {"SZK", "SUZUKI", "ซูซูกิ"},
    {"VSP", "VESPA", "เวสป้า"},
    {"YMH", "YAMAHA", "ยามาฮ่า"},
    // Electric.
    {"AIM", "AIMA", "ไอม่า"},
    {"EMB", "EM", "อีเอ็ม"},
    {"MOD", "MODA", "โมด้า"},
    {"SUR", "SUR-RON", "เซอร์รอน"},
    {"TAD", "TADA", "ทาด้า"},
    {"TLG", "TAILG", "ไท่หลิง"},
    {"YAD", "YADEA", "ยาเดีย"},
};

// Every name under which a brand is found: the name as the catalogue stores it (trimmed),
// then the Latin and Thai names of the table's rows whose code is brand_code (blanks and
// ASCII case aside) or whose Latin or Thai name folds to the same text as brand_name. No
// name twice; empty when nothing is known. The views point into kBrandNames and brand_name.
std::vector<std::string_view> brand_aliases(std::string_view brand_code, std::string_view brand_name);

}  // namespace search
