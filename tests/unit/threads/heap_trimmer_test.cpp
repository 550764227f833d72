// Memory a thread freed goes back to the system once the trimmer has run, also where it
// lies below a block still in use, which the allocator alone never gives back.
#include "threads/heap_trimmer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVO_OWN_ALLOCATOR 1
#endif

namespace {

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

constexpr std::size_t kBlock = 4096;          // small blocks come from the thread's heap
constexpr std::size_t kBlocks = 200 * 256;    // 200 MiB

TEST(HeapTrimmer, GivesBackWhatAThreadFreedBelowABlockStillInUse) {
#ifdef TARVO_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator keeps memory its own way";
#endif
    std::unique_ptr<char[]> pin;
    std::size_t before = resident_bytes();
    std::size_t after_free = 0;
    // A thread of its own, as a request thread: its blocks come from a heap of its own.
    std::thread([&] {
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(kBlocks);
        for (std::size_t i = 0; i < kBlocks; ++i) {
            blocks.emplace_back(new char[kBlock]);
            blocks.back()[0] = static_cast<char>(i);  // touched, so resident
            for (std::size_t k = 0; k < kBlock; k += 512) blocks.back()[k] = 1;
        }
        pin.reset(new char[64]);  // outlives the others, above them in the heap
        blocks.clear();
        after_free = resident_bytes();
    }).join();
    ASSERT_GT(after_free, before + 150 * 1024 * 1024) << "the freed blocks should still be resident before a trim";

    threads::HeapTrimmer trimmer(std::chrono::milliseconds(20));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (resident_bytes() > after_free - 150 * 1024 * 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LT(resident_bytes(), after_free - 150 * 1024 * 1024);
}

TEST(HeapTrimmer, StopsAtOnceWhenDestroyed) {
    auto started = std::chrono::steady_clock::now();
    { threads::HeapTrimmer trimmer(std::chrono::hours(1)); }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
