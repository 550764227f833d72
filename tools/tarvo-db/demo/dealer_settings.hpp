// The demo dealer's settings: instalment terms to quote and how long enquiries are kept.
#pragma once

#include "demo/data_set.hpp"

namespace demo {

void add_dealer_settings(DataSet& data);

}  // namespace demo
