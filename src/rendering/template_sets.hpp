// Parsed template sets kept between page views. Parsing is the costly part of a view, so a
// parsed set is reused, but only while its files still read byte for byte as they did:
// every view reads the files again and compares them, so an edited, replaced or removed
// file takes effect on the very next view, whatever its size or time stamps say.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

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
    };

    tmpl::FuncMap functions_;
    std::shared_mutex mutex_;
    std::map<std::string, std::shared_ptr<const Entry>> entries_;
};

}  // namespace rendering
