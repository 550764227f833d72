// Knowing that nothing in a few folders has changed, without asking the file system about
// each file. The kernel queues a note for every write, attribute change, creation, removal
// and rename in a watched folder before the call that made the change returns; `refresh`
// reads the queued notes and moves the generation on when there were any. So a cache that
// verified its files at generation G, with their folders watched before it looked at the
// files, may trust them without looking again while a refresh made after the request
// arrived still gives G.
//
// Where the kernel cannot watch (no inotify, the watch limit reached, its queue overflown)
// every refresh moves the generation on, and callers check their files every time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace http {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Reads the notes queued so far and gives the generation after them.
    std::uint64_t refresh();
    // The generation as of the latest refresh.
    std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    // Watches the folder that holds `file` (a path with at least one '/'; a bare name is in
    // the working folder). Call it before looking at the file.
    void watch_folder_of(std::string_view file);

private:
    int fd_ = -1;
    std::atomic<bool> blind_{false};  // some change may go unnoted
    std::atomic<std::uint64_t> generation_{1};
    std::mutex reading_;
};

}  // namespace http
