// The count of staff changes of the catalogue.
#include "catalogue/changes.hpp"

#include <atomic>

namespace catalogue {
namespace {

std::atomic<std::uint64_t> noted{0};

}  // namespace

void note_change() { ++noted; }

std::uint64_t changes() { return noted.load(); }

}  // namespace catalogue
