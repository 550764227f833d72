// Static files kept in memory between requests. An entry is used only while the file's
// identity (device, inode, size, modification time to the nanosecond) is unchanged, so an
// edited or replaced file is served fresh on the very next request.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace http {

struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t size = 0;
    timespec mtime{};
    // The whole content for small files and folder listings; null for files streamed from disk.
    std::shared_ptr<const std::string> content;
    std::string etag;
    std::string last_modified;
    std::string content_type;  // set for folder listings only
};

class FileCache {
public:
    // The entry for this file, if cached and still the same file.
    std::shared_ptr<const CachedFile> lookup(const std::filesystem::path& file, const struct stat& st) const;
    // Reads the file (content only when small) and caches it. Null with errno set on failure.
    std::shared_ptr<const CachedFile> load(const std::filesystem::path& file, const struct stat& st);
    // Builds the HTML listing of a folder and caches it.
    std::shared_ptr<const CachedFile> listing(const std::filesystem::path& folder, const struct stat& st);

private:
    void insert(const std::string& key, std::shared_ptr<const CachedFile> entry);

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const CachedFile>> entries_;
    std::deque<std::string> order_;  // insertion order, for eviction
    std::uint64_t bytes_ = 0;
};

}  // namespace http
