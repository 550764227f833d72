// Static files from a folder: content type by extension, Last-Modified and ETag,
// conditional and single-range requests, HEAD, folder index or listing, and the redirects
// of a file server (folder without "/", file with "/", ".../index.html" to "./").
// Small files are kept in memory and revalidated on every request.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "http/router.hpp"

namespace http {

class FileCache;
struct CachedFile;

class StaticFiles {
public:
    StaticFiles();
    ~StaticFiles();

    // Serves the file named by upath (a "/"-rooted, cleaned path) below root. url_path is
    // the request path the client sees after any prefix was removed: redirects are
    // relative to it.
    void serve(const Request& request, Response& response, const std::filesystem::path& root,
               std::string_view upath) const;

    // A handler for a prefix route: strips prefix (e.g. "/assets/") from the path and
    // serves the rest below root.
    Handler folder(std::filesystem::path root, std::string prefix) const;

    // The fingerprint of the file upath names below root, the one whose "?v=" earns its
    // answer a year of caching; empty when there is no such file or it is too large to be
    // kept in memory (its answers are always revalidated).
    std::string fingerprint(const std::filesystem::path& root, std::string_view upath) const;

private:
    // The cache's entry for `file` (stat'ed as `st`), made when missing or changed. Null with
    // errno set when it cannot be read or its real place lies outside root.
    std::shared_ptr<const CachedFile> cached(const std::filesystem::path& root, std::string_view file,
                                             const struct stat& st, bool is_dir) const;

    std::unique_ptr<FileCache> cache_;
};

// The content type of a file name by its extension; empty when unknown.
std::string_view content_type_for(std::string_view file_name);

}  // namespace http
