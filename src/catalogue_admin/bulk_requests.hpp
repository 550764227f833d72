// The JSON bodies of the bulk catalogue endpoints.
#pragma once

#include <string>
#include <vector>

#include "json/names.hpp"
#include "reflect/record.hpp"

namespace catalogue_admin {

// One family or model of a bulk visibility request; the family endpoint reads Brand, Fml
// and Serie, the model endpoint Tech, Brand and Serie.
struct VisibilityEntry {
    std::string Brand;
    std::string Fml;
    std::string Tech;
    std::string Serie;
};
TARVO_RECORD(VisibilityEntry, Brand, Fml, Tech, Serie)

// One status for many families or models, all or none.
struct BulkVisibilityReq {
    std::string Status;
    std::vector<VisibilityEntry> Products;
};
TARVO_RECORD(BulkVisibilityReq, Status, Products)

// One model of a bulk product type request; FML is accepted and not used.
struct ProductTypeEntry {
    std::string Tech;
    std::string Brand;
    std::string Serie;
    std::string FML;
};
TARVO_RECORD(ProductTypeEntry, Tech, Brand, Serie, FML)

// One product type for many models, all or none.
struct BulkProductTypeReq {
    std::vector<ProductTypeEntry> Products;
    std::string PtNo;
};
TARVO_RECORD(BulkProductTypeReq, Products, PtNo)
TARVO_JSON_NAMES(BulkProductTypeReq, "products", "pt_no")

}  // namespace catalogue_admin
