// The demo catalogue. A family lists its base models; each base model comes in several
// colours and model years, each its own product code, as a dealer's ERP lists them. A few
// rows exist only to be left out by the catalogue's rules: a test model, a three-wheeler,
// a price of 0, an electric model filed as fuel, a brand the site does not sell, a
// product without a family code.
#include "catalogue.hpp"

#include "catalogue_admin/picture_name.hpp"
#include "catalogue/brand_logo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace demo {
namespace {

using demo_pictures::Color;
using demo_pictures::Silhouette;

// Series codes as they stand in the SERIE_NO columns. Together with the brand code they tell apart
// a brand that is listed in both series.
constexpr const char* kFuel = "002";
constexpr const char* kElectric = "039";
// New or used, written to PTYPE_NO of the product rows.
constexpr const char* kNew = "N";
constexpr const char* kUsed = "R";
// Status codes shared by PD_STATUS of the models and FML_STATUS of the families.
constexpr const char* kShown = "O";
constexpr const char* kHidden = "C";

// Shares of the models: with a settings row that shows them, with one that hides them
// (the rest have no row yet); of models with a row, those with a picture; of those with
// a type-bearing family, those still without a type.
constexpr double kModelShown = 0.80;
// Stacked on kModelShown by random_setting: a draw below 0.80 shows the model, one from 0.80 up to
// 0.88 hides it, and the remaining 0.12 leaves it without a row. The sum of the two must stay
// below 1 for some models to have no row.
constexpr double kModelHidden = 0.08;
// Applied to hidden models too, so about 0.88 * 0.72 = 0.63 of the randomly set models get a
// picture.
constexpr double kWithPicture = 0.72;
constexpr double kWithoutType = 0.04;
// Stock: new models without any unit, and the most units of one model.
constexpr double kNewWithoutStock = 0.2;
constexpr int kMaxNewUnits = 12;
// Drawn before kUsedTwins, which applies to the unsold ones only: about 0.85 * 0.1 = 0.085 of the
// used models end up with two units.
constexpr double kUsedSold = 0.15;
constexpr double kUsedTwins = 0.1;  // used models of which two alike are in stock
constexpr int kUsedFuelModels = 150;
constexpr int kUsedElectricModels = 15;
// Floors put under the used prices after the loss by age, one for each series.
constexpr int kLowestUsedFuelPrice = 25000;
constexpr int kLowestUsedElectricPrice = 15000;
// Must be at least 4, because new_models picks up to four colours out of a family's palette, and
// at most the number of entries in kPaints. Beyond either limit some_paints would hand out null
// pointers.
constexpr int kFamilyPaints = 5;

// A brand row is identified by code and series together, since some codes occur once in each
// series. The colour is used for the logo and as the accent passed to the model pictures.
struct BrandSpec {
    const char* code;
    const char* name;
    const char* serie;
    Color color;
};

// The first row is also what brand() returns when nothing matches. A family added below needs a
// row here with the same code and series, or its pictures take the first row's name and colour.
constexpr BrandSpec kBrands[] = {
    // The fuel brands the site sells.
    {"BAJ", "BAJAJ", kFuel, {28, 63, 148}},
    {"CYC", "CYCLONE", kFuel, {10, 124, 134}},
    {"GPX", "GPX", kFuel, {30, 30, 34}},
    {"HON", "HONDA", kFuel, {204, 0, 0}},
    {"KTM", "KTM", kFuel, {255, 102, 0}},
    {"KWS", "KAWASAKI", kFuel, {88, 160, 24}},
    {"MTP", "MOTO PARILLA", kFuel, {160, 28, 44}},
    {"RYE", "ROYAL ENFIELD", kFuel, {140, 109, 47}},
    {"RYU", "RYUKA", kFuel, {226, 150, 0}},
    {"SCO", "SCOMADI", kFuel, {47, 79, 79}},
    {"STL", "STALLIONS", kFuel, {91, 44, 131}},
    {"SZK", "SUZUKI", kFuel, {22, 70, 160}},
    {"VSP", "VESPA", kFuel, {64, 140, 180}},
    {"YMH", "YAMAHA", kFuel, {31, 62, 154}},
    // Fuel-series brand rows that the site leaves out of its menus.
    {"SYM", "SYM", kFuel, {0, 90, 160}},
    {"ZON", "ZONTES", kFuel, {20, 20, 20}},
    {"HAR", "HARLEY-DAVIDSON", kFuel, {240, 100, 0}},
    {"TRM", "TRIUMPH", kFuel, {20, 20, 20}},
    {"YAD", "YADEA", kFuel, {0, 160, 233}},
    {"AIM", "AIMA", kFuel, {228, 0, 127}},
    // Electric brands.
    {"AIM", "AIMA", kElectric, {228, 0, 127}},
    {"EMB", "EM", kElectric, {0, 166, 81}},
    {"MOD", "MODA", kElectric, {122, 92, 250}},
    {"SUR", "SUR-RON", kElectric, {51, 51, 51}},
    {"TAD", "TADA", kElectric, {243, 152, 0}},
    {"YAD", "YADEA", kElectric, {0, 160, 233}},
    {"TLG", "TAILG", kElectric, {230, 0, 18}},
    {"HON", "HONDA", kElectric, {204, 0, 0}},
};

// `tech` is a stem, not a finished product code: year, paint and, for used models, a running
// number are appended to it. It has to differ between base models for the finished codes to
// differ. The price is that of this year's new model in a paint without surcharge.
struct BaseModel {
    const char* tech;
    const char* name;
    int price;
};

// The key is brand, series and code together; the code alone repeats, as "RC" and "CLASSIC" do
// under two brands each.
struct FamilySpec {
    const char* brand;
    const char* serie;
    const char* code;
    const char* name;
    const char* type;  // product type of its models; nullptr: none fits ("others")
    Silhouette look;
    std::vector<BaseModel> models;
};

// Built on the first call and kept until the program ends, so the pointers that Model and
// used_models take into it stay valid. The order matters: new models are drawn from one shared
// generator family by family, so inserting a family changes what the later ones get.
const std::vector<FamilySpec>& families() {
    using S = Silhouette;
    // Some electric prices lie exactly on the edge of a price band or just beside it, such as
    // 20000, 39990 and 40000. They exercise the boundaries, and new_models leaves them unchanged
    // for that reason.
    static const std::vector<FamilySpec> list = {
        {"HON", kFuel, "WAVE", "WAVE", "F", S::Underbone,
         {{"NF110MSF", "WAVE 110i สตาร์ทมือ ล้อซี่ลวด", 39900},
          {"NF110MSFD", "WAVE 110i ดิสก์เบรก ล้อแม็ก", 42400},
          {"NF125MCF", "WAVE 125i ล้อแม็ก", 55900}}},
        {"HON", kFuel, "SCUB", "SUPER CUB", "F", S::Underbone, {{"AFS110MCF", "SUPER CUB 110", 43000}}},
        {"HON", kFuel, "CLICK", "CLICK", "A", S::Scooter,
         {{"ACB125CBT", "CLICK 125", 58900}, {"ACB160CBT", "CLICK 160", 70400}, {"ACB160ABS", "CLICK 160 ABS", 77400}}},
        {"HON", kFuel, "SCOOPY", "SCOOPY", "A", S::Scooter,
         {{"ACF110CBF", "SCOOPY", 52400}, {"ACF110PRE", "SCOOPY PRESTIGE", 54900}}},
        {"HON", kFuel, "GIORNO", "GIORNO+", "A", S::Scooter, {{"NSS125GIO", "GIORNO+ 125", 63000}}},
        {"HON", kFuel, "PCX", "PCX", "A", S::Scooter,
         {{"WW160CBS", "PCX160", 90400}, {"WW160ABS", "PCX160 ABS", 102900}, {"WW160HEV", "PCX160 e:HEV", 119000}}},
        {"HON", kFuel, "ADV", "ADV", "A", S::Scooter, {{"X160ABS", "ADV160 ABS", 105900}, {"X350ABS", "ADV350", 197000}}},
        {"HON", kFuel, "FORZA", "FORZA", "A", S::Scooter, {{"NSS350ABS", "FORZA 350", 189900}}},
        {"HON", kFuel, "CBR", "CBR", "S", S::Sport,
         {{"CBR150RR", "CBR150R", 100900}, {"CBR250RR", "CBR250RR", 206000}, {"CBR650RA", "CBR650R E-Clutch", 345000}}},
        {"HON", kFuel, "CB", "CB", "SM-S", S::Naked,
         {{"CB150RAS", "CB150R", 89800}, {"CB300RA", "CB300R", 155000}, {"CB650RA", "CB650R", 325000}}},
        {"HON", kFuel, "MONKEY", "MONKEY", "MN-S", S::Naked,
         {{"Z125MA", "MONKEY 125", 115400}, {"ST125DAX", "DAX 125", 99500}}},
        {"HON", kFuel, "GROM", "GROM", "MN-S", S::Naked, {{"MSX125GRM", "GROM 125", 73400}}},
        {"HON", kFuel, "CT", "CT", nullptr, S::Naked, {{"CT125HTR", "CT125 HUNTER CUB", 99900}}},
        {"HON", kFuel, "REBEL", "REBEL", nullptr, S::Naked, {{"CMX300", "REBEL 300", 174000}, {"CMX500", "REBEL 500", 254000}}},

        {"YMH", kFuel, "FINO", "FINO", "A", S::Scooter,
         {{"B6J125STD", "FINO 125 STANDARD", 48900}, {"B6J125PRE", "FINO 125 PREMIUM", 52400}}},
        {"YMH", kFuel, "FILANO", "GRAND FILANO", "A", S::Scooter,
         {{"B8B125HYB", "GRAND FILANO HYBRID", 57500}, {"B8B125ABS", "GRAND FILANO HYBRID ABS", 64000}}},
        {"YMH", kFuel, "NMAX", "NMAX", "A", S::Scooter,
         {{"BBP155STD", "NMAX 155", 84500}, {"BBP155TMX", "NMAX 155 TECH MAX", 99500}}},
        {"YMH", kFuel, "XMAX", "XMAX", "A", S::Scooter,
         {{"BXE300STD", "XMAX 300", 189000}, {"BXE300TMX", "XMAX 300 TECH MAX", 205000}}},
        {"YMH", kFuel, "AEROX", "AEROX", "A", S::Scooter, {{"BKT155STD", "AEROX 155", 66500}, {"BKT155ABS", "AEROX ABS", 75000}}},
        {"YMH", kFuel, "QBIX", "QBIX", "A", S::Scooter, {{"BDX125", "QBIX 125", 51300}}},
        {"YMH", kFuel, "FINN", "FINN", "F", S::Underbone,
         {{"B6F115SPK", "FINN 115 ล้อซี่ลวด", 38900}, {"B6F115CST", "FINN 115 ล้อแม็ก", 40900}}},
        {"YMH", kFuel, "EXCITER", "EXCITER", "F", S::Underbone, {{"B7V155", "EXCITER 155 VVA", 71500}}},
        {"YMH", kFuel, "YZFR", "YZF-R", "S", S::Sport,
         {{"BK6R15", "YZF-R15", 98900}, {"BK6R15M", "YZF-R15M", 118500}, {"B7PR3", "YZF-R3", 189000}, {"BFGR7", "YZF-R7", 349000}}},
        {"YMH", kFuel, "MT", "MT", "SM-S", S::Naked,
         {{"BK7MT15", "MT-15", 97000}, {"B7NMT03", "MT-03", 178000}, {"BEYMT07", "MT-07", 279000}, {"B7NMT09", "MT-09", 389000}}},
        {"YMH", kFuel, "XSR", "XSR", "SM-S", S::Naked, {{"BCFXSR155", "XSR155", 91000}, {"BLRXSR700", "XSR700", 299000}}},

        {"SZK", kFuel, "SMASH", "SMASH", "F", S::Underbone, {{"FD115XCU", "SMASH 115 FI", 38000}}},
        {"SZK", kFuel, "RAIDER", "RAIDER", "F", S::Underbone, {{"FU150MF", "RAIDER R150 FI", 65900}}},
        {"SZK", kFuel, "BURGMAN", "BURGMAN", "A", S::Scooter,
         {{"UD125EX", "BURGMAN STREET 125EX", 62000}, {"AN400ZA", "BURGMAN 400", 289000}}},
        {"SZK", kFuel, "GSX", "GSX", "S", S::Sport, {{"GSXR150", "GSX-R150", 94000}, {"GSXS150", "GSX-S150", 84000}}},
        {"SZK", kFuel, "VSTROM", "V-STROM", nullptr, S::Naked,
         {{"DL250SX", "V-STROM 250SX", 160000}, {"DL650XT", "V-STROM 650XT", 389000}}},

        {"KWS", kFuel, "NINJA", "NINJA", "S", S::Sport,
         {{"EX250P", "NINJA 250", 189000}, {"EX400G", "NINJA 400", 212000}, {"EX650R", "NINJA 650", 295000},
          {"ZX636G", "NINJA ZX-6R", 459000}, {"ZX1002L", "NINJA ZX-10R", 799000}}},
        {"KWS", kFuel, "Z", "Z", "SM-S", S::Naked, {{"ER400D", "Z400", 189000}, {"ER650H", "Z650", 279000}, {"ZR900F", "Z900", 409000}}},
        {"KWS", kFuel, "VERSYS", "VERSYS", nullptr, S::Naked,
         {{"KLE300C", "VERSYS-X 300", 209000}, {"KLE650F", "VERSYS 650", 359000}}},
        {"KWS", kFuel, "W", "W", "MN-S", S::Naked, {{"BJ175A", "W175", 79900}, {"EJ800D", "W800", 439000}}},
        {"KWS", kFuel, "KLX", "KLX", nullptr, S::Naked, {{"LX150", "KLX150", 99000}, {"LX230", "KLX230", 139000}}},

        {"GPX", kFuel, "DEMON", "DEMON", "S", S::Sport, {{"GR200R", "DEMON GR200R", 72900}, {"GN150", "DEMON 150GN", 62000}}},
        {"GPX", kFuel, "LEGEND", "LEGEND", "SM-S", S::Naked, {{"LG150S", "LEGEND 150S", 58900}, {"LG250T", "LEGEND 250 TWIN", 94000}}},
        {"GPX", kFuel, "POPZ", "POPZ", "MN-S", S::Naked, {{"PZ125", "POPZ 125", 45900}}},
        {"GPX", kFuel, "DRONE", "DRONE", "A", S::Scooter, {{"DR150", "DRONE 150", 56900}}},
        {"GPX", kFuel, "GENTLEMAN", "GENTLEMAN", "SM-S", S::Naked, {{"GT200", "GENTLEMAN 200", 73900}}},
        {"GPX", kFuel, "RAPTOR", "RAPTOR", "S", S::Sport, {{"RP180", "RAPTOR 180", 69900}}},

        {"KTM", kFuel, "DUKE", "DUKE", "SM-S", S::Naked,
         {{"DK200", "200 DUKE", 129000}, {"DK390", "390 DUKE", 249000}, {"DK790", "790 DUKE", 459000},
          {"DK1290", "1290 SUPER DUKE R", 899000}}},
        {"KTM", kFuel, "RC", "RC", "S", S::Sport, {{"RC200", "RC 200", 139000}, {"RC390", "RC 390", 259000}}},
        {"KTM", kFuel, "ADVENTURE", "ADVENTURE", nullptr, S::Naked,
         {{"AD390", "390 ADVENTURE", 269000}, {"AD890", "890 ADVENTURE", 589000}}},

        {"VSP", kFuel, "PRIMAVERA", "PRIMAVERA", "A", S::Scooter, {{"PRI150", "PRIMAVERA 150 I-GET ABS", 121000}}},
        {"VSP", kFuel, "SPRINT", "SPRINT", "A", S::Scooter,
         {{"SPR150", "SPRINT 150 I-GET ABS", 119000}, {"SPR150S", "SPRINT S 150", 125000}}},
        {"VSP", kFuel, "GTS", "GTS", "A", S::Scooter, {{"GTS300", "GTS 300 HPE", 229000}, {"GTS300SS", "GTS SUPER SPORT 300", 239000}}},
        {"VSP", kFuel, "LX", "LX", "A", S::Scooter, {{"LX125", "LX 125 I-GET", 89900}, {"S125", "S 125 I-GET", 95000}}},

        {"RYE", kFuel, "CLASSIC", "CLASSIC", "SM-S", S::Naked, {{"CL350", "CLASSIC 350", 139000}}},
        {"RYE", kFuel, "HUNTER", "HUNTER", "SM-S", S::Naked, {{"HN350", "HUNTER 350", 129000}}},
        {"RYE", kFuel, "METEOR", "METEOR", nullptr, S::Naked, {{"MT350", "METEOR 350", 149000}}},
        {"RYE", kFuel, "HIMALAYAN", "HIMALAYAN", nullptr, S::Naked, {{"HM450", "HIMALAYAN 450", 249000}}},
        {"RYE", kFuel, "TWINS", "650 TWINS", "SM-S", S::Naked,
         {{"INT650", "INTERCEPTOR 650", 259000}, {"GT650", "CONTINENTAL GT 650", 269000}}},

        {"BAJ", kFuel, "PULSAR", "PULSAR", "S", S::Sport,
         {{"NS160", "PULSAR NS160", 69900}, {"NS200", "PULSAR NS200", 79900}, {"RS200", "PULSAR RS200", 89900}}},
        {"BAJ", kFuel, "DOMINAR", "DOMINAR", "SM-S", S::Naked, {{"DM400", "DOMINAR 400", 139000}}},
        {"CYC", kFuel, "RX", "RX", nullptr, S::Naked, {{"RX3S", "RX3S", 109000}}},
        {"CYC", kFuel, "RC", "RC", "S", S::Sport, {{"RC401", "RC401", 159000}}},
        {"STL", kFuel, "CENTAUR", "CENTAUR", "SM-S", S::Naked, {{"CT150", "CENTAUR 150", 59900}}},
        {"STL", kFuel, "SCRAMBLER", "SCRAMBLER", nullptr, S::Naked, {{"SC250", "SCRAMBLER 250", 79900}}},
        {"MTP", kFuel, "CARBONARA", "CARBONARA", "SM-S", S::Naked, {{"CB125", "CARBONARA 125", 89000}}},
        {"MTP", kFuel, "LEVRIERO", "LEVRIERO", "SM-S", S::Naked, {{"LV250", "LEVRIERO 250", 129000}}},
        {"RYU", kFuel, "CLASSIC", "CLASSIC", "MN-S", S::Naked, {{"RC125", "CLASSIC 125", 45900}}},
        {"RYU", kFuel, "SMART", "SMART", "A", S::Scooter, {{"SM125", "SMART 125", 43900}}},
        {"SCO", kFuel, "TL", "TURISMO LEGGERA", "A", S::Scooter,
         {{"TL125", "TL125", 129000}, {"TL200", "TL200", 149000}, {"TL300", "TL300", 189000}}},

        {"YAD", kElectric, "G5", "G5", "A", S::Electric, {{"YDG5PRO", "G5 PRO", 49900}}},
        {"YAD", kElectric, "E8S", "E8S", "A", S::Electric, {{"YDE8SPRO", "E8S PRO", 29900}}},
        {"YAD", kElectric, "VOLTGUARD", "VOLTGUARD", "A", S::Electric,
         {{"YDVGD", "VOLTGUARD", 39990}, {"YDVGDP", "VOLTGUARD P", 40000}}},
        {"YAD", kElectric, "FAIRY", "FAIRY", "A", S::Electric, {{"YDFRY", "FAIRY", 19900}}},
        {"YAD", kElectric, "VELAX", "VELAX", "A", S::Electric, {{"YDVLX", "VELAX", 59900}}},
        {"AIM", kElectric, "LIBERTY", "LIBERTY", "A", S::Electric, {{"AMLBT", "LIBERTY", 17900}}},
        {"AIM", kElectric, "JOYFUL", "JOYFUL", "A", S::Electric, {{"AMJOY", "JOYFUL", 24900}}},
        {"AIM", kElectric, "MAX", "MAX", "A", S::Electric, {{"AMMAX", "MAX", 34900}}},
        {"EMB", kElectric, "QIK", "QIK", "A", S::Electric, {{"EMQIK", "QIK", 20000}}},
        {"EMB", kElectric, "MILANO", "MILANO", "A", S::Electric, {{"EMMIL", "MILANO", 33900}}},
        {"EMB", kElectric, "LEGEND", "LEGEND", "A", S::Electric, {{"EMLGD", "LEGEND", 45900}}},
        {"MOD", kElectric, "CITY", "CITY", "A", S::Electric, {{"MDCTY", "CITY", 15000}}},
        {"MOD", kElectric, "SPORT", "SPORT", "A", S::Electric, {{"MDSPT", "SPORT", 28500}}},
        {"SUR", kElectric, "LIGHTBEE", "LIGHT BEE", nullptr, S::Naked,
         {{"SRLBX", "LIGHT BEE X", 89900}, {"SRLBS", "LIGHT BEE S", 79900}}},
        {"TAD", kElectric, "T1", "T1", "A", S::Electric, {{"TDT1", "T1", 22900}}},
        {"TAD", kElectric, "T3", "T3", "A", S::Electric, {{"TDT3", "T3", 36900}}},
        {"TLG", kElectric, "SPEED", "SPEED", "A", S::Electric, {{"TGSPD", "SPEED", 26900}}},
        {"TLG", kElectric, "CITYGO", "CITY GO", "A", S::Electric, {{"TGCTG", "CITY GO", 18900}}},
        {"HON", kElectric, "EM1", "EM1 E:", "A", S::Electric, {{"EM1E", "EM1 e:", 87000}}},
    };
    return list;
}

// Families whose settings row hides them, and families that have no settings row yet.
struct FamilyKey {
    // Views rather than char pointers, so that == compares the characters and not the addresses.
    std::string_view brand, serie, code;
};
// Hidden families do get a settings row, one with the status kHidden.
constexpr FamilyKey kHiddenFamilies[] = {{"KWS", kFuel, "KLX"}, {"CYC", kFuel, "RC"}, {"YAD", kElectric, "VELAX"}};
// Unset families appear in the ERP's family table but are skipped when settings rows are written.
constexpr FamilyKey kUnsetFamilies[] = {{"STL", kFuel, "SCRAMBLER"}, {"MTP", kFuel, "LEVRIERO"}};

// The code becomes part of the product code and the name part of the product name. The surcharge
// counts for new fuel models alone; electric and used prices leave it out.
struct Paint {
    const char* code;
    const char* name;  // Thai colour name as the ERP writes it
    Color color;
    int surcharge;     // baht on top of the model's price
};

// Codes must be distinct: within one base model and year the paint code is all that separates two
// new products. Adding or reordering entries changes the palette that family_palette draws for the
// families.
constexpr Paint kPaints[] = {
    {"RB", "แดง-ดำ", {196, 30, 42}, 0},       {"MB", "ดำด้าน", {44, 44, 48}, 1000},
    {"WH", "ขาวมุก", {238, 238, 236}, 500},    {"BL", "น้ำเงิน-ขาว", {28, 68, 156}, 0},
    {"GY", "เทา-ดำ", {112, 118, 124}, 0},      {"GN", "เขียว", {52, 140, 72}, 0},
    {"OR", "ส้ม-ดำ", {236, 112, 28}, 0},        {"YL", "เหลือง", {236, 196, 36}, 0},
    {"SB", "ฟ้า-ขาว", {84, 166, 218}, 0},      {"BR", "น้ำตาล", {128, 88, 56}, 500},
    {"CR", "ครีม", {226, 210, 172}, 500},      {"PK", "ชมพู", {226, 118, 158}, 0},
    {"PU", "ม่วง", {106, 58, 146}, 0},         {"SV", "เงิน", {184, 190, 196}, 0},
};

// Finds the row by code and series, comparing characters because the arguments are string views.
// It falls back to the first row instead of failing.
const BrandSpec& brand(std::string_view code, std::string_view serie) {
    for (const BrandSpec& b : kBrands)
        if (code == b.code && serie == b.serie) return b;
    return kBrands[0];
}

// All three parts of the key must agree. Hiding the "RC" family of one brand therefore leaves
// another brand's "RC" family shown.
bool listed(const FamilyKey* begin, const FamilyKey* end, const FamilySpec& f) {
    return std::any_of(begin, end, [&](const FamilyKey& k) {
        return k.brand == f.brand && k.serie == f.serie && k.code == f.code;
    });
}

// Rounds to the nearest multiple of `step`: 40807 with a step of 500 gives 81.614, rounded to 82,
// so 41000.
int round_to(double value, int step) { return static_cast<int>(std::lround(value / step)) * step; }

// The default means no settings row, and the other fields are read as a row's content only when
// has_row is set. Then `status` must not be null, while a null `type` is allowed and is written as
// an empty value.
struct Setting {
    bool has_row = false;
    const char* status = nullptr;
    const char* type = nullptr;
    bool picture = false;
};

// One product before it is copied for the scale. `family` is borrowed and must point into
// families() or odd_families(), which outlive the models. `fml` is held separately because one
// ruled-out row has no family code although its brand and series still come from a family.
struct Model {
    const FamilySpec* family;
    std::string fml;  // family code (may differ from the family's, for the odd rows)
    std::string tech;
    std::string name;
    int price;
    const char* kind;  // kNew or kUsed
    int units;
    Setting setting;
    Color body;
};

// Draws in steps of 1/10000: 0.8500 is below 0.88 and so gets a row, but is not below 0.80, so
// that row hides the model. The number of draws varies, as the early return and a null family type
// both skip some. A change here therefore shifts everything drawn later from the same generator.
Setting random_setting(Random& rng, const char* family_type) {
    Setting s;
    double r = static_cast<double>(rng.below(10000)) / 10000;
    if (r >= kModelShown + kModelHidden) return s;
    s.has_row = true;
    s.status = r < kModelShown ? kShown : kHidden;
    s.type = family_type && !rng.chance(kWithoutType) ? family_type : nullptr;
    s.picture = rng.chance(kWithPicture);
    return s;
}

// `count` distinct paints out of `from`, in random order.
std::vector<const Paint*> some_paints(Random& rng, std::vector<const Paint*> from, int count) {
    // A Fisher-Yates shuffle: walking down from the last place, each entry is swapped with one at
    // or before it. `from` must not be empty, because size() - 1 would wrap around. It is a copy,
    // so the caller's palette keeps its order.
    for (std::size_t i = from.size() - 1; i > 0; --i)
        std::swap(from[i], from[static_cast<std::size_t>(rng.below(static_cast<int>(i + 1)))]);
    // Cuts the shuffled list to the first `count`. Zero is fine and gives an empty list, as for
    // last year's colours of an electric model; a count above the size would add null pointers.
    from.resize(static_cast<std::size_t>(count));
    return from;
}

// The pointers refer to the constant table itself, so they remain usable after the vector is gone.
std::vector<const Paint*> all_paints() {
    std::vector<const Paint*> all;
    for (const Paint& p : kPaints) all.push_back(&p);
    return all;
}

// A family comes in a few colours of its own, shared by its new and used models (and so
// by their pictures).
std::vector<const Paint*> family_palette(const FamilySpec& f) {
    // Seeding from brand, series and code gives a family the same palette on each call, without
    // storing it anywhere. The multiplication is meant to wrap around at 64 bits.
    std::uint64_t seed = 1469598103934665603ULL;  // FNV-1a of the family's key
    for (std::string_view part : {std::string_view(f.brand), std::string_view(f.serie), std::string_view(f.code)})
        for (char c : part) seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    // A generator of its own also means that asking for a palette takes no draws from the shared
    // one, so it can be done as often as needed without changing the rest of the data.
    Random own(seed);
    return some_paints(own, all_paints(), kFamilyPaints);
}

// Turns each base model into one product per chosen colour and year. A fuel model gets three or
// four colours of this year and one or two of last year, so four to six products; an electric one
// gets two to four.
void new_models(std::vector<Model>& out, Random& rng, const FamilySpec& f, int this_year) {
    const bool electric = std::string_view(f.serie) == kElectric;
    const auto palette = family_palette(f);
    for (const BaseModel& base : f.models) {
        // Fuel models come in this year's colours and last year's; electric ones in this year's.
        const int current = electric ? rng.between(2, 4) : rng.between(3, 4);
        // The two years pick their colours independently, so the same paint can occur in both; the
        // year in the product code keeps those two apart.
        const int previous = electric ? 0 : rng.between(1, 2);
        std::vector<std::pair<const Paint*, int>> variants;
        for (const Paint* p : some_paints(rng, palette, current)) variants.emplace_back(p, this_year);
        for (const Paint* p : some_paints(rng, palette, previous)) variants.emplace_back(p, this_year - 1);
        // Example for a fuel model with a base price of 39900: in a paint with a surcharge of 1000
        // it costs 40900 this year, and 40900 - 2000 = 38900 as last year's model. An electric
        // model stays at its base price.
        for (auto [p, year] : variants) {
            // Electric prices stay on their round figures: the price bands of the site
            // meet at 20,000, 30,000 and 40,000.
            int price = electric ? base.price : base.price + p->surcharge - (year < this_year ? 2000 : 0);
            // Values in braces are evaluated from left to right, so stock is drawn before the
            // setting; building the model by other means must keep that order to get the same
            // data. Year 2025 with paint "RB" turns the stem "NF110MSF" into "NF110MSF-25RB". The
            // unit count is drawn only if the model is not one without stock.
            Model m{&f,
                    f.code,
                    fmt::format("{}-{:02}{}", base.tech, year % 100, p->code),
                    fmt::format("{} {} สี{}", base.name, year, p->name),
                    price,
                    kNew,
                    rng.chance(kNewWithoutStock) ? 0 : rng.between(1, kMaxNewUnits),
                    random_setting(rng, f.type),
                    p->color};
            out.push_back(std::move(m));
        }
    }
}

// Makes `count` used models for one series. All base models of the series go into one flat list,
// so each is equally likely and a family with many base models turns up more often. The series
// needs at least one base model, since the pick indexes into that list.
void used_models(std::vector<Model>& out, Random& rng, std::string_view serie, int count, int this_year) {
    std::vector<std::pair<const FamilySpec*, const BaseModel*>> bases;
    for (const FamilySpec& f : families())
        if (serie == f.serie)
            for (const BaseModel& b : f.models) bases.emplace_back(&f, &b);
    const bool electric = serie == kElectric;
    for (int i = 0; i < count; ++i) {
        auto [f, base] = bases[static_cast<std::size_t>(rng.below(static_cast<int>(bases.size())))];
        const int age = electric ? rng.between(1, 3) : rng.between(2, 8);
        // The palette is a temporary that ends with this statement, but its entries point to
        // kPaints, so the reference `p` stays valid. Drawing from the family's palette keeps used
        // models in the colours its new ones come in.
        const Paint& p = *family_palette(*f)[static_cast<std::size_t>(rng.below(kFamilyPaints))];
        // Share of the new price that is left. Fuel models go from 0.73 at two years to 0.37 at
        // eight, electric ones from 0.73 at one year to 0.59 at three.
        const double kept = electric ? 0.8 - 0.07 * age : 0.85 - 0.06 * age;
        const int lowest = electric ? kLowestUsedElectricPrice : kLowestUsedFuelPrice;
        const int year = this_year - age;
        // A used bike is one unit; now and then the dealer has taken in two alike. Some
        // are sold already and stay in the ERP without stock.
        int units = rng.chance(kUsedSold) ? 0 : rng.chance(kUsedTwins) ? 2 : 1;
        // The running number keeps codes apart when the same base model, year and paint are drawn
        // twice: the seventh pick can be "UNF125MCF-20RB007". The floor is applied after rounding:
        // 55900 at eight years gives 20683, rounded to 20500, then raised to 25000.
        Model m{f,
                f->code,
                fmt::format("U{}-{:02}{}{:03}", base->tech, year % 100, p.code, i + 1),
                fmt::format("{} {} สี{} (รถมือสอง)", base->name, year, p.name),
                std::max(lowest, round_to(base->price * kept, 500)),
                kUsed,
                units,
                random_setting(rng, f->type),
                p.color};
        out.push_back(std::move(m));
    }
}

// Lets the ruled-out rows name an ordinary family by its key. The reference points into the static
// list, so its address may be stored in a Model. An unknown key yields the first family.
const FamilySpec& family(std::string_view brand_code, std::string_view serie, std::string_view code) {
    for (const FamilySpec& f : families())
        if (brand_code == f.brand && serie == f.serie && code == f.code) return f;
    return families().front();
}

// Families that only the ruled-out rows below use: a three-wheeler family in each series
// and a fuel brand that the site does not sell.
struct OddFamilies {
    // They are kept out of families() so that no ordinary new or used models are made from them,
    // which is also why their model lists are empty. add_catalogue adds them to the family tables
    // separately.
    FamilySpec fuel_trike, electric_trike, unsold_brand;
};

// Static for the same reason as families(): models and the family list hold pointers into it.
const OddFamilies& odd_families() {
    static const OddFamilies f{
        {"HON", kFuel, "TRIKE", "สามล้อพ่วงข้าง", nullptr, Silhouette::Underbone, {}},
        {"YAD", kElectric, "TRIKE", "สามล้อไฟฟ้า", nullptr, Silhouette::Electric, {}},
        {"SYM", kFuel, "JET", "JET", "A", Silhouette::Scooter, {}},
    };
    return f;
}

// Rows that the catalogue must leave out, each shown and in stock so that only its rule
// keeps it off the pages.
std::vector<Model> ruled_out_rows() {
    // Has a row and is shown, but without a type or a picture, so no picture file is ordered for
    // these rows.
    const Setting shown{true, kShown, nullptr, false};
    // Fills the body colour that Model requires; it is not drawn, because these rows have no
    // picture.
    const Color grey{150, 150, 150};
    const int units = 3;
    // Stores the address of `f`, so it must be given a family from the static lists and not a
    // temporary one.
    auto row = [&](const FamilySpec& f, std::string fml, std::string tech, std::string name, int price) {
        return Model{&f, std::move(fml), std::move(tech), std::move(name), price, kNew, units, shown, grey};
    };
    const OddFamilies& odd = odd_families();
    const FamilySpec& wave = family("HON", kFuel, "WAVE");
    // No random draws are made here, so rows can be added without disturbing the generated models.
    // A price of 0 and a test model occur in both series, because each has to be caught there. The
    // row with the empty family code still points to a family, from which it takes its brand and
    // series.
    return {
        row(wave, "WAVE", "NF110TEST", "WAVE 110i ทดสอบระบบ", 39900),
        row(odd.fuel_trike, "TRIKE", "NF125TRK", "WAVE 125i สามล้อพ่วงข้าง", 89000),
        row(family("HON", kFuel, "PCX"), "PCX", "WW160SHOW", "PCX160 รถโชว์หน้าร้าน", 0),
        row(family("HON", kFuel, "CLICK"), "CLICK", "ACBEV", "CLICK รุ่นไฟฟ้า (ทดลองขาย)", 69900),
        row(odd.unsold_brand, "JET", "JET14-200", "JET 14 200", 69900),
        row(wave, "", "NF125NOFML", "WAVE 125i (ไม่ระบุกลุ่มรุ่น)", 55900),
        row(odd.electric_trike, "TRIKE", "YDTRK-C1", "สามล้อไฟฟ้า C1", 65000),
        row(family("AIM", kElectric, "LIBERTY"), "LIBERTY", "AMLBT-TEST", "LIBERTY รถทดสอบ", 17900),
        row(family("EMB", kElectric, "QIK"), "QIK", "EMQIK-SHOW", "QIK รถโชว์", 0),
    };
}

}  // namespace

// The fixed seed makes the data repeatable. Neither the year nor the scale influences the draws:
// another year shifts the model years, and a larger scale appends marked copies after the same
// first set.
void add_catalogue(DataSet& data, int scale, int this_year) {
    Random rng(20250101);

    Table& brands = data.table("TARVODB.product_basebrand", {"BRAND_NO", "BRAND_NAME", "SERIE_NO"});
    for (const BrandSpec& b : kBrands) brands.rows.push_back({b.code, b.name, b.serie});
    // These must cover the type codes used in families(), since the settings rows refer to them by
    // PT_NO.
    Table& types = data.table("CONFIG.NEWPXR_PRODUCT_TYPE", {"PT_NO", "PT_NAME"});
    // The first element spells out std::pair to give the list its type; the others are converted
    // to it.
    for (auto [code, name] : {std::pair{"A", "ออโตเมติก"}, {"F", "ครอบครัว"}, {"S", "สปอร์ต"}, {"MN-S", "มินิสปอร์ต"},
                              {"SM-S", "เซมิสปอร์ต"}})
        types.rows.push_back({code, name});

    // The order of these calls is part of the result, as new, used fuel and used electric models
    // take their draws from the same generator in turn.
    std::vector<Model> models;
    for (const FamilySpec& f : families()) new_models(models, rng, f, this_year);
    used_models(models, rng, kFuel, kUsedFuelModels, this_year);
    used_models(models, rng, kElectric, kUsedElectricModels, this_year);
    for (Model& m : ruled_out_rows()) models.push_back(std::move(m));
    // Pointers into the two static lists, the odd families last, so that the products ruled out by
    // other rules still belong to a family that exists.
    std::vector<const FamilySpec*> family_list;
    for (const FamilySpec& f : families()) family_list.push_back(&f);
    for (const FamilySpec* f : {&odd_families().fuel_trike, &odd_families().electric_trike, &odd_families().unsold_brand})
        family_list.push_back(f);

    // These five references are in use at the same time further down, so adding a table must not
    // invalidate the ones returned before.
    Table& family_rows = data.table("TARVODB.PRODUCT_FAMILY", {"SERIE_NO", "BRAND_NO", "FML_NO", "FML_NAME"});
    Table& family_settings =
        data.table("CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML", {"BRAND_NO", "FML_NO", "SERIE_NO", "FML_STATUS"});
    // Row values are matched to these names by position. A column added or moved here needs the
    // same change where the rows are pushed.
    Table& products = data.table("TARVODB.PRODUCT_PRODUCTDATA", {"BRAND_NO", "SERIE_NO", "FML_NO", "PRODUCT_TECHNAME",
                                                                  "PRODUCT_NAME1", "STD_SALEPRICE", "PRODUCT_NUM",
                                                                  "PTYPE_NO"});
    // One row stands for one physical unit, so there is no column for a count.
    Table& units = data.table("TARVODB.PRODUCT_VPRODUCTSERIAL",
                              {"BRAND_NO", "PRODUCT_TECHNAME", "PRODUCT_NAME1", "STD_SALEPRICE", "FML_NO"});
    Table& settings = data.table("CONFIG.NEWPXR_PRODUCTDATAUPDATE",
                                 {"PRODUCT_TECHNAME", "BRAND_NO", "SERIE_NO", "PT_NO", "PD_STATUS", "PD_IMG"});

    // Picture names of the first copy, by model, reused by the later copies.
    std::vector<std::string> pictures(models.size());
    // `pictures` runs parallel to `models` by index, with an empty name for a model without a
    // picture. The models must therefore not be reordered or extended from here on.
    for (std::size_t i = 0; i < models.size(); ++i) {
        const Model& m = models[i];
        if (!m.setting.picture) continue;
        const BrandSpec& b = brand(m.family->brand, m.family->serie);
        // Named as the back office's upload names it, from a picture "photo.png".
        pictures[i] = catalogue_admin::product_picture_name({b.code, m.family->serie, m.fml, m.tech, m.name, "photo.png"});
        // Ordered once per model and not once per copy, so the number of picture files does not
        // grow with the scale. The closing `false` sets these apart from the logos and the review
        // picture, which are kept when the site already has them.
        data.pictures.push_back(PictureOrder{
            std::filesystem::path("images") / pictures[i],
            demo_pictures::ModelPicture{b.name, m.family->name, m.family->look, m.body, b.color}, false});
    }

    // Brands, types and pictures are outside this loop, so the scale multiplies families, models,
    // units and settings only.
    for (int copy = 0; copy < scale; ++copy) {
        // Later copies: codes with "-2", "-3", … and names marked with the copy's number.
        const std::string code_mark = copy == 0 ? "" : fmt::format("-{}", copy + 1);
        // The first copy stays unmarked. With a scale of 3 the family "WAVE" appears as "WAVE",
        // "WAVE-2" and "WAVE-3".
        const std::string name_mark = copy == 0 ? "" : fmt::format(" ชุด {}", copy + 1);
        for (const FamilySpec* f : family_list) {
            const std::string fml = f->code + code_mark;
            family_rows.rows.push_back({f->serie, f->brand, fml, f->name + name_mark});
            // Skipped after the family row is written: the family exists in the ERP but has no
            // settings yet. The key is compared without the copy mark, so the copies of such a
            // family are left unset as well.
            if (listed(std::begin(kUnsetFamilies), std::end(kUnsetFamilies), *f)) continue;
            bool hidden = listed(std::begin(kHiddenFamilies), std::end(kHiddenFamilies), *f);
            family_settings.rows.push_back({f->brand, fml, f->serie, hidden ? kHidden : kShown});
        }
        for (std::size_t i = 0; i < models.size(); ++i) {
            const Model& m = models[i];
            // An empty code has to stay empty. With the mark added it would become "-2", and the
            // later copies would no longer be products without a family code.
            const std::string fml = m.fml.empty() ? "" : m.fml + code_mark;
            const std::string tech = m.tech + code_mark;
            const std::string name = m.name + name_mark;
            // Widened to double here so that the price goes into both tables as a floating-point
            // value.
            const double price = m.price;
            products.rows.push_back({m.family->brand, m.family->serie, fml, tech, name, price,
                                     std::int64_t{m.units}, m.kind});
            // Writes as many identical rows as PRODUCT_NUM states, so the two tables agree on the
            // stock. A model with 0 units remains a product but has no row here.
            for (int u = 0; u < m.units; ++u) units.rows.push_back({m.family->brand, tech, name, price, fml});
            // The product and its units are already written at this point; just the settings row
            // is left out.
            if (!m.setting.has_row) continue;
            // A missing type becomes an empty value rather than an empty string. The std::string
            // makes the value hold text of its own.
            sql::Value type = m.setting.type ? sql::Value{std::string(m.setting.type)} : sql::Value{};
            // The name made for the first copy is used again, so all copies of a model share one
            // picture file although their product codes differ.
            sql::Value picture = pictures[i].empty() ? sql::Value{} : sql::Value{pictures[i]};
            settings.rows.push_back({tech, m.family->brand, m.family->serie, type, m.setting.status, picture});
        }
    }
}

// Orders one logo per distinct path. A brand listed in both series has the same name in both rows
// and so leads to the same path, which the `done` list lets through once, with the colour of the
// row that comes first.
void add_brand_logos(DataSet& data) {
    std::vector<std::string> done;
    for (const BrandSpec& b : kBrands) {
        std::string logo = catalogue::get_brand_logo(b.name);
        // An empty path means there is no logo for that name, so nothing is ordered for the brand.
        if (logo.empty() || std::find(done.begin(), done.end(), logo) != done.end()) continue;
        done.push_back(logo);
        // The path is used as it was returned, without the "images" folder that the model pictures
        // put in front. The closing `true` keeps a logo that the site already has.
        data.pictures.push_back(PictureOrder{logo, demo_pictures::Logo{b.name, b.color}, true});
    }
}

}  // namespace demo
