// Demo enquiries: what visitors sent over the last weeks about some of the demo models or
// in general, in every follow-up state, so the back-office list has something to show.
#pragma once

#include "demo/data_set.hpp"

namespace demo {

// Needs the catalogue and the branches added first.
void add_enquiries(DataSet& data, const Moment& today);

}  // namespace demo
