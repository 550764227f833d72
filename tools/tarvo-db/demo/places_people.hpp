// The dealer's provinces, branches and employees.
#pragma once

#include "data_set.hpp"

namespace demo {

void add_branches(DataSet& data);

// Adds the employees; the demo login is an active one whose password is `demo_password`.
// The other employees get passwords nobody is told.
void add_employees(DataSet& data, const std::string& demo_password);

// User names of the employees who write the web site's content, the demo login first,
// and one former employee whose name still stands on old entries.
const std::vector<std::string>& content_authors();

}  // namespace demo
