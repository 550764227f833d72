// The demo data generator: still to be written; the command line already reaches it.
#include "demo.hpp"

#include <fmt/format.h>

#include <cstdio>

namespace tarvo_db {

int run_demo(const DemoOptions&) {
    fmt::print(stderr, "tarvo-db demo: the demo data generator is not part of this build yet\n");
    return 2;
}

}  // namespace tarvo_db
