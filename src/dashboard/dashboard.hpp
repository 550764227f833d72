// The back office's start page (backend_setting/main): how the catalogue and the content
// stand, as counts that lead to the lists behind them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "reflect/record.hpp"
#include "rendering/page.hpp"

namespace dashboard {

// One catalogue page's models: all of them, those on the public page, the others, and
// those still without a picture or a product type.
struct CatalogueCount {
    std::string Page;    // the back-office page of that catalogue
    bool Known = false;  // false when the catalogue could not be read
    std::int64_t Total = 0;
    std::int64_t Shown = 0;
    std::int64_t Hidden = 0;
    std::int64_t NoPicture = 0;
    std::int64_t NoType = 0;
};
TARVO_RECORD(CatalogueCount, Page, Known, Total, Shown, Hidden, NoPicture, NoType)

CatalogueCount count_catalogue(const std::vector<catalogue::MotorcycleFuel>& models);

// "/backend_setting/main". Keys: NewFuel, UsedFuel, NewEv, UsedEv (CatalogueCount);
// OpenPromotions, OpenNews and NewEnquiries (integers, -1 when unknown). A count that cannot
// be read is shown as unknown; when none can, the page is unavailable.
rendering::PageResult dashboard_page(const rendering::PageCall& call);

}  // namespace dashboard
