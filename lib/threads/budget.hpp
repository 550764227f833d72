// A limited amount (bytes of memory, say) that threads take parts of for a while: a take
// waits until its part fits beside the parts others hold. Takes are served in the order
// they came, so a large part is never passed over for ever by a stream of small ones.
//
//   threads::Budget memory(256 << 20);
//   threads::Budget::Part part = memory.take(needed);   // waits for room
//   ... work within `needed` bytes ...                  // given back when `part` ends
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace threads {

class Budget {
public:
    explicit Budget(std::uint64_t total) : total_(total) {}
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;

    // A part taken, given back when it is destroyed.
    class Part {
    public:
        Part(Part&& other) noexcept : budget_(other.budget_), amount_(other.amount_) { other.budget_ = nullptr; }
        Part& operator=(Part&&) = delete;
        ~Part() {
            if (budget_) budget_->give_back(amount_);
        }
        std::uint64_t amount() const { return amount_; }

    private:
        friend class Budget;
        Part(Budget* budget, std::uint64_t amount) : budget_(budget), amount_(amount) {}
        Budget* budget_;
        std::uint64_t amount_;
    };

    // Waits until `amount` fits and every earlier take was served. An amount above the
    // total is taken as the total (it then waits until nothing else is held).
    Part take(std::uint64_t amount);

    std::uint64_t total() const { return total_; }
    // What the parts held now add up to, and how many takes wait in line.
    std::uint64_t in_use() const;
    std::uint64_t waiting() const;

private:
    void give_back(std::uint64_t amount);

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t used_ = 0;
    std::uint64_t next_ticket_ = 0;  // the next take's place in line
    std::uint64_t serving_ = 0;      // the place in line that may take now
};

}  // namespace threads
