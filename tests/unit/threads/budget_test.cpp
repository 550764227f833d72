// Parts of a budget taken by many threads at once never add up to more than the budget,
// and a large part waiting is not overtaken by the small ones that come after it.
#include "threads/budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(Budget, PartsHeldAtOnceNeverExceedTheTotal) {
    threads::Budget budget(100);
    std::atomic<std::uint64_t> held{0}, most{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < 8; ++t) {
        takers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::uint64_t amount = 10 + static_cast<std::uint64_t>((t * 37 + i * 11) % 60);
                threads::Budget::Part part = budget.take(amount);
                const std::uint64_t now = held += amount;
                for (std::uint64_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
                }
                std::this_thread::yield();
                held -= amount;
            }
        });
    }
    for (std::thread& t : takers) t.join();
    EXPECT_LE(most.load(), 100u);
    EXPECT_GT(most.load(), 60u);  // parts were held side by side, not one at a time
    EXPECT_EQ(budget.in_use(), 0u);
    // More than the whole is taken as the whole, and given back.
    EXPECT_EQ(budget.take(500).amount(), 100u);
    EXPECT_EQ(budget.in_use(), 0u);
}

// Waits (boundedly) until `count` takes wait in line.
bool waiting_in_line(const threads::Budget& budget, std::uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (budget.waiting() != count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return budget.waiting() == count;
}

TEST(Budget, ALargePartWaitingIsServedBeforeSmallOnesThatCameLater) {
    threads::Budget budget(100);
    std::optional<threads::Budget::Part> first(budget.take(60));
    std::atomic<bool> large_taken{false}, small_taken{false};
    std::thread large([&] {
        threads::Budget::Part part = budget.take(80);  // waits for the first part
        large_taken = true;
        EXPECT_FALSE(small_taken.load());
    });
    ASSERT_TRUE(waiting_in_line(budget, 1));
    std::thread small([&] {
        threads::Budget::Part part = budget.take(30);  // would fit beside the first part
        small_taken = true;
    });
    ASSERT_TRUE(waiting_in_line(budget, 2));
    EXPECT_FALSE(small_taken.load()) << "a later take went ahead of the one waiting";
    EXPECT_EQ(budget.in_use(), 60u);
    first.reset();
    large.join();
    small.join();
    EXPECT_TRUE(large_taken.load());
    EXPECT_TRUE(small_taken.load());
    EXPECT_EQ(budget.in_use(), 0u);
}

}  // namespace
