// Hands the memory that threads have freed back to the system, a few seconds after it was
// freed. glibc keeps the memory a thread frees in that thread's own heap for its next
// allocations, and gives back only the free top of a heap: a large page built on one
// worker thread leaves tens of megabytes in that thread's heap, pinned below whatever
// small block outlived the page, and with a heap for each of dozens of threads the
// process grew to hundreds of megabytes that nothing used. A trim from time to time
// returns the free pages of every heap; the next large page takes them back on demand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace threads {

class HeapTrimmer {
public:
    // Trims every `period` on a thread of its own (no signals, named "heap-trim").
    explicit HeapTrimmer(std::chrono::milliseconds period);
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace threads
