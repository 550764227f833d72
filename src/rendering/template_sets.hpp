// Parsed template sets kept between page views. Parsing is the costly part of a view, so a
// parsed set is reused, but only while its files are still the ones it was parsed from,
// so an edited, replaced or removed file takes effect on the very next view:
// - files that had been left alone for two seconds when they were read are checked by
//   their identity (device, inode, size, modification and change times): any write or
//   replacement changes the change time, which no program can set back, and two seconds
//   is more than its granularity;
// - other files are read again at every view and compared byte for byte.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "http/file_stamp.hpp"
#include "templates/set.hpp"

namespace rendering {

// Distinct page files whose parsed sets are kept; more are parsed but replace an older one.
inline constexpr std::size_t kCachedTemplateSets = 64;

class TemplateSets {
public:
    explicit TemplateSets(tmpl::FuncMap functions) : functions_(std::move(functions)) {}

    struct Parsed {
        std::shared_ptr<const tmpl::Set> set;
        std::string error;  // the load or parse error, as tmpl::Set::parse_files gives it
        bool ok() const { return set != nullptr; }
    };

    // The set of these files (relative paths against root), parsed now or earlier from
    // exactly the same texts. Errors are never kept.
    Parsed get(const std::filesystem::path& root, const std::vector<std::string>& paths);

private:
    struct Entry {
        std::vector<tmpl::File> files;
        std::shared_ptr<const tmpl::Set> set;
        // One per file when every file had settled before it was read; empty otherwise.
        std::vector<http::FileStamp> stamps;
    };

    tmpl::FuncMap functions_;
    std::shared_mutex mutex_;
    std::map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace rendering
