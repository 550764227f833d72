/*
 * Shares out a total among threads in order of arrival: take draws a ticket and blocks until its
 * turn and enough room coincide.
 */
#include "threads/budget.hpp"

#include <algorithm>

namespace threads {

Budget::Part Budget::take(std::uint64_t amount) {
    // A larger request could never fit and would hold up every later ticket.
    amount = std::min(amount, total_);
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    changed_.wait(lock, [&] { return serving_ == ticket && used_ + amount <= total_; });
    used_ += amount;
    ++serving_;
    lock.unlock();
    changed_.notify_all();  // the next in line may fit too
    return Part(this, amount);
}

std::uint64_t Budget::in_use() const {
    std::lock_guard lock(mutex_);
    return used_;
}

std::uint64_t Budget::waiting() const {
    std::lock_guard lock(mutex_);
    return next_ticket_ - serving_;
}

void Budget::give_back(std::uint64_t amount) {
    {
        std::lock_guard lock(mutex_);
        used_ -= amount;
    }
    // Wakes all waiters, since only the one being served can proceed.
    changed_.notify_all();
}

}  // namespace threads
