#include "threads/heap_trimmer.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "threads/signal_free_thread.hpp"

namespace threads {
namespace {

// Returns the free pages of every heap; nothing where the allocator has no such call.
void trim_now() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds period) {
    thread_ = start_signal_free("heap-trim", [this, period] {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
            lock.unlock();
            trim_now();
            lock.lock();
        }
    });
}

HeapTrimmer::~HeapTrimmer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace threads
