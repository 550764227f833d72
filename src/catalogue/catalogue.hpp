// The catalogue query: the ERP's fuel or electric motorcycle models joined with the site's
// per-model and per-family settings, plus the brand list and the product types that the
// catalogue pages (public and back office) need.
//
//   auto catalogue = catalogue::fetch(*app.db, catalogue::kUsedFuel, catalogue::Gather::models);
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reflect/record.hpp"
#include "sql/error.hpp"
#include "sql/pool.hpp"

namespace catalogue {

// One model of the catalogue, fuel or electric. Codes and names come without trailing
// blanks where the query trims them; the settings, family name and brand name as stored.
struct MotorcycleFuel {
    std::string PtNo;             // product type code (site setting), empty when none
    std::string PtName;
    std::string PdImg;            // picture file name in images/
    std::string PdStatus;         // model visibility, "O" shown
    std::string FmlStatus;        // family visibility, "O" shown
    std::int64_t Count = 0;       // serial-numbered units in stock
    std::string BrandNo;
    std::string ProductTechName;  // the model's code
    std::string ModelFName;       // family name
    std::string FmlNo;
    std::string BrandName;
    std::string ModelName;
    double Price = 0;
    std::string SerieNo;
    std::string BrandLogo;        // images/logo_brand/..., or empty
    std::string ModelPage;        // the model's own public page; set by the public pages for the models they show
    double Monthly = 0;           // "from … baht a month" (whole baht); set by the public pages when the dealer offers instalments
};
TARVO_RECORD(MotorcycleFuel, PtNo, PtName, PdImg, PdStatus, FmlStatus, Count, BrandNo, ProductTechName, ModelFName,
             FmlNo, BrandName, ModelName, Price, SerieNo, BrandLogo, ModelPage, Monthly)

// The models of one family. The catalogue query fills FamilyName and Motorcycles only;
// the public pages' own family groups (group_by_family, rules.hpp) fill every field.
struct FamilyGroup {
    std::string FamilyName;
    std::string BrandName;
    std::int64_t TotalCount = 0;
    std::vector<MotorcycleFuel> Motorcycles;
    std::string BrandLogo;
};
TARVO_RECORD(FamilyGroup, FamilyName, BrandName, TotalCount, Motorcycles, BrandLogo)

struct BrandGroup {
    std::string BrandName;
    std::vector<FamilyGroup> Families;
};
TARVO_RECORD(BrandGroup, BrandName, Families)

// Brand and family name of a model, compared byte for byte (no trimming, case-sensitive).
struct brandFamilyKey {
    std::string Brand;
    std::string Family;

    static brandFamilyKey of(const MotorcycleFuel& model) { return {model.BrandName, model.ModelFName}; }
    auto operator<=>(const brandFamilyKey&) const = default;
};

// One product type: {"PT_NO": code, "PT_NAME": name}.
using ProductTypeEntry = std::map<std::string, std::string>;

// What a catalogue read returns; the pages address it by these four names.
struct CatalogueResult {
    std::vector<MotorcycleFuel> Motorcycles;  // in the model query's row order
    std::vector<BrandGroup> BrandGroups;
    std::vector<std::string> Brands;          // the brand list, names as stored
    std::vector<ProductTypeEntry> ProductTypes;
};
TARVO_RECORD(CatalogueResult, Motorcycles, BrandGroups, Brands, ProductTypes)

// The model query's two variants: fuel motorcycles (series "002") and electric ones ("039").
enum class Variant { fuel, electric };
// The model query's filter: new models (product kind "N") whatever their stock, or used
// models (kind "R") with at least one serial-numbered unit.
enum class Filter { new_models, used_in_stock };

// One of the four listings of the catalogue: a variant with a filter.
struct Listing {
    Variant variant;
    Filter filter;
    friend bool operator==(const Listing&, const Listing&) = default;
};
inline constexpr Listing kNewFuel{Variant::fuel, Filter::new_models};
inline constexpr Listing kUsedFuel{Variant::fuel, Filter::used_in_stock};
inline constexpr Listing kNewElectric{Variant::electric, Filter::new_models};
inline constexpr Listing kUsedElectric{Variant::electric, Filter::used_in_stock};

// What a read gathers beside the models. The back office shows everything; the public
// electric pages show the brand list; the other readers (the public fuel pages, the model
// pages, the search, the sitemap, the dashboard's counts) use the models alone, and leave
// the lists they do not show unread and empty.
enum class Gather {
    models,             // Motorcycles
    models_and_brands,  // Motorcycles, Brands and BrandGroups
    everything,         // Motorcycles, Brands, BrandGroups and ProductTypes
};

// Runs the listing's model query, then (as gathered) the brand list and the product types.
// A failed model query is returned as the error; a failed brand or type query leaves its
// list empty.
sql::Result<CatalogueResult> fetch(sql::Pool& db, Listing listing, Gather gather = Gather::everything);

// Whether the ERP has a product of this brand code and technical name in the listing's
// series and product kind: one keyed lookup. Every row of the listing passes it, so false
// means the listing has no such model (true says nothing more: the model may still be
// hidden, unpriced or out of stock).
sql::Result<bool> has_product(sql::Pool& db, Listing listing, std::string_view brand_no, std::string_view tech_name);

// The models grouped by brand (in the order of `brands`) and, within a brand, by family
// name (in the order of each family's first model). Models of a brand missing from
// `brands` are in no group.
std::vector<BrandGroup> group_by_brand_and_family(const std::vector<MotorcycleFuel>& models,
                                                  const std::vector<std::string>& brands);

}  // namespace catalogue
