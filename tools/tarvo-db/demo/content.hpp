// The web site's own content: news groups and types, promotions, news items and product
// reviews with their pictures, dated in the weeks before `today`.
#pragma once

#include "data_set.hpp"

namespace demo {

void add_content(DataSet& data, const Moment& today);

}  // namespace demo
