// Knowing that a file is unchanged without reading it. Its identity (device, inode, size,
// modification time) can be trusted only once the file has been left alone for a moment:
// a write within the same tick of the file system's clock leaves the times as they were.
// Its change time moves on every write or replacement and nothing can set it back, so a
// file whose change time is two seconds old is settled: any later change shows in it.
#pragma once

#include <sys/stat.h>

namespace http {

// True while the file is not settled: changed (its change time) in the last two seconds.
bool recently_changed(const struct stat& st);

// A file's identity with its change time: the same stamp means the same content, for a
// stamp taken of a settled file.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
    bool matches(const struct stat& st) const;
};

}  // namespace http
