// Parsed template sets kept between page views. Parsing is the costly part of a view, so a
// parsed set is reused, but only while its files are still the ones it was parsed from,
// so an edited, replaced or removed file takes effect on the very next view:
// - files that had been left alone for two seconds when they were read are checked by
//   their identity (device, inode, size, modification and change times): any write or
//   replacement changes the change time, which no program can set back, and two seconds
//   is more than its granularity;
// - other files are read again at every view and compared byte for byte.
// The folders of the files are watched: while nothing in them has changed since the files
// were last checked, even the identity check is skipped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "http/file_stamp.hpp"
#include "http/folder_watch.hpp"
#include "templates/set.hpp"

namespace rendering {

// Distinct page files whose parsed sets are kept; more are parsed but replace an older one.
inline constexpr std::size_t kCachedTemplateSets = 64;

class TemplateSets {
public:
    explicit TemplateSets(tmpl::FuncMap functions,
                          std::shared_ptr<http::FolderWatch> watch = std::make_shared<http::FolderWatch>())
        : functions_(std::move(functions)), watch_(std::move(watch)) {}

    struct Parsed {
        std::shared_ptr<const tmpl::Set> set;
        std::string error;  // the load or parse error, as tmpl::Set::parse_files gives it
        bool ok() const { return set != nullptr; }
    };

    // The set of these files (relative paths against root), parsed now or earlier from
    // exactly the same texts. Errors are never kept. Each call refreshes the folder watch,
    // so what else a view checks against it (asset fingerprints) is as fresh as the view.
    Parsed get(const std::filesystem::path& root, const std::vector<std::string>& paths);

private:
    struct Entry {
        std::vector<tmpl::File> files;
        std::shared_ptr<const tmpl::Set> set;
        // One per file when every file had settled before it was read; empty otherwise.
        std::vector<http::FileStamp> stamps;
        // The watch's generation when the stamps were last found to match the files.
        mutable std::atomic<std::uint64_t> checked_at{0};
    };

    tmpl::FuncMap functions_;
    std::shared_ptr<http::FolderWatch> watch_;
    std::shared_mutex mutex_;
    std::map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace rendering
