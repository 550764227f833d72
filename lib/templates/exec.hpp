// Runs a compiled program against data, appending the page to a string.
#pragma once

#include <string>

#include "templates/program.hpp"
#include "templates/value.hpp"

namespace tmpl::detail {

// Executes the program's entry with data as dot and $. Returns the error text
// ("file:line: what"), empty on success; what was written before an error stays in out.
std::string execute(const Program& program, std::string& out, const Value& data);

}  // namespace tmpl::detail
