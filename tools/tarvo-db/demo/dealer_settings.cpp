#include "demo/dealer_settings.hpp"

namespace demo {

void add_dealer_settings(DataSet& data) {
    Table& settings = data.table("CONFIG.NEWPXR_SETTING", {"ST_NAME", "ST_VALUE", "US_NAMEEDIT"});
    // A flat 15% a year, as motorcycle hire purchase in Thailand commonly runs.
    for (const auto& [name, value] : {std::pair{"instalment_rate", "15"}, std::pair{"instalment_down_percents", "0, 10, 20, 30"},
                                      std::pair{"instalment_months", "12, 24, 36, 48"},
                                      std::pair{"enquiry_retention_months", "24"}}) {
        settings.rows.push_back({std::string(name), std::string(value), std::string("demo")});
    }
}

}  // namespace demo
