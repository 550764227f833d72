// Thread pools are sized by the cores the process may run on, not by the machine's.
#include "threads/cores.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace {

TEST(UsableCores, FollowTheAffinityMask) {
    std::thread([] {
        cpu_set_t all;
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(threads::usable_cores(), static_cast<unsigned>(CPU_COUNT(&all)));
        int first = 0;
        while (!CPU_ISSET(first, &all)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread only
        EXPECT_EQ(threads::usable_cores(), 1u);
    }).join();
}

}  // namespace
