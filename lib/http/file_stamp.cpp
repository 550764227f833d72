/*
 * Compares stat results field by field, both times to the nanosecond, and measures a file's change
 * time against the wall clock.
 */
#include "http/file_stamp.hpp"

#include <time.h>

namespace http {

namespace {
bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

bool recently_changed(const struct stat& st) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A change time ahead of the clock also counts as recent.
    return now.tv_sec - st.st_ctim.tv_sec < 2;
}

bool FileStamp::matches(const struct stat& st) const {
    return st.st_dev == dev && st.st_ino == ino && st.st_size == size && same_time(st.st_mtim, mtime) &&
           same_time(st.st_ctim, ctime);
}

}  // namespace http
