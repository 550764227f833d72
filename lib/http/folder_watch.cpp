#include "http/folder_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace http {

namespace {

// Everything that can change what a file in the folder holds, or which file a name names.
constexpr std::uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                   IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FolderWatch::FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) blind_ = true;
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t FolderWatch::refresh() {
    // One reader at a time: a note read by one thread counts before another thread, which
    // finds the queue empty, takes the generation.
    std::lock_guard lock(reading_);
    bool changed = blind_.load(std::memory_order_relaxed);
    if (fd_ >= 0) {
        alignas(inotify_event) char notes[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, notes, sizeof notes);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) blind_ = changed = true;
            break;
        }
    }
    if (changed) return generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    return generation_.load(std::memory_order_acquire);
}

void FolderWatch::watch_folder_of(std::string_view file) {
    if (fd_ < 0) return;
    // A folder already watched keeps its watch. A folder that does not exist yet is watched
    // through the nearest one that does, where its creation shows.
    std::string_view folder = file;
    for (;;) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view(".") : folder.substr(0, slash == 0 ? 1 : slash);
        if (inotify_add_watch(fd_, std::string(folder).c_str(), kChanges) >= 0) return;
        if ((errno != ENOENT && errno != ENOTDIR) || folder == "." || folder == "/") break;
    }
    // Changes there would go unnoted: no generation is to be trusted from now on.
    blind_ = true;
}

}  // namespace http
