// What pages need to know of a stored picture: its size, so the page keeps its place
// before it loads, and which WebP variants exist. Answers come from memory and are
// checked against the files at most once a second, so a picture replaced by another
// server process shows within a second.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pictures {

struct Shown {
    int width = 0, height = 0;    // 0 when the file is missing or is no picture
    std::vector<int> variants;    // widths of the variants newer than the picture, narrowest first

    bool operator==(const Shown&) const = default;
};

class PictureIndex {
public:
    explicit PictureIndex(std::filesystem::path root) : root_(std::move(root)) {}

    // `relative` is a path below the root ("images/news/a.png"); a path that leaves the
    // root, or names a folder, is no picture.
    Shown find(std::string_view relative) { return *find_shared(relative); }
    // The same, shared: the same answer object until the picture is looked at again, so a
    // caller may keep what it makes of an answer for as long as it gets the same one.
    std::shared_ptr<const Shown> find_shared(std::string_view relative);

private:
    struct Entry {
        std::chrono::steady_clock::time_point checked;
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::shared_ptr<const Shown> shown;
    };
    void look(const std::filesystem::path& file, Entry& entry);

    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace pictures
