// Staff changes of what the catalogue shows (visibility, product type, picture), counted so
// that what is made from the catalogue (the search's index) knows when to make it again.
#pragma once

#include <cstdint>

namespace catalogue {

// Notes one change that staff made and that succeeded.
void note_change();

// The changes noted since the process started.
std::uint64_t changes();

}  // namespace catalogue
