// Static files kept in memory between requests, each with its answer prepared: content
// type, validators and the header fields in wire form. An entry is used only while the
// file's identity (device, inode, size, modification time to the nanosecond) is
// unchanged, so an edited or replaced file is served fresh on the very next request.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "http/response.hpp"

namespace http {

// How long a client may keep an answer without asking again. Every answer carries one of
// these in its prepared fields; a Cache-Control the handler sets itself replaces it.
enum Lifetime : std::size_t {
    kRevalidate = 0,  // "no-cache": kept, but checked with its validators before each use
    kImmutable = 1,   // a year: the address held the file's fingerprint
};
using PreparedFields = std::array<std::string, 2>;  // by Lifetime

// A compressed form of a cached file, with its own validators and fields.
struct EncodedFile {
    std::string etag;              // the file's ETag with the coding added
    PreparedFields validator_fields;  // the fields of a 304 or 412 answer
    PreparedFields file_fields;       // the fields of a 200 answer, Content-Encoding among them
    FileBody whole;                // the compressed content
};

struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t size = 0;
    timespec mtime{};
    // The whole content for small files and folder listings; null for files streamed from disk.
    std::shared_ptr<const std::string> content;
    std::string etag;           // empty for folder listings, which have none
    std::string fingerprint;    // of content held in memory; empty otherwise
    std::string last_modified;
    std::string content_type;
    // "Last-Modified", "Cache-Control" and, for files, "ETag" and "Accept-Ranges", in wire
    // form: the fields of a 304 or 412 answer.
    PreparedFields validator_fields;
    // validator_fields followed by "Content-Type": the fields of a 200 or 206 answer.
    PreparedFields file_fields;
    // The whole file as a response body (content, or the path to stream from).
    FileBody whole;
    // For text kept in memory: the same compressed, made once per version of the file (or
    // read from a "file.br" / "file.gz" beside it that is not older); null otherwise.
    std::shared_ptr<const EncodedFile> br;
    std::shared_ptr<const EncodedFile> gzip;
};

class FileCache {
public:
    // The entry for this file, if cached and still the same file.
    std::shared_ptr<const CachedFile> lookup(std::string_view file, const struct stat& st) const;
    // Reads the file (content only when small) and caches it. Null with errno set on failure.
    std::shared_ptr<const CachedFile> load(const std::string& file, const struct stat& st);
    // Builds the HTML listing of a folder and caches it.
    std::shared_ptr<const CachedFile> listing(const std::string& folder, const struct stat& st);

private:
    void insert(const std::string& key, std::shared_ptr<const CachedFile> entry);

    // Looked up by string_view: the name of the file asked for is never copied.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const CachedFile>, NameHash, std::equal_to<>> entries_;
    std::deque<std::string> order_;  // insertion order, for eviction
    std::uint64_t bytes_ = 0;
};

}  // namespace http
