/*
 * Answers what size a stored picture has and which variants it has, from a map of remembered
 * entries. find() refuses paths that leave the root, returns a recent entry as it is, and
 * otherwise lets look() compare the entry with the file. look() reads the picture's header again
 * only when needed, but looks for variants each time. The mutex guards the map and its entries.
 */
#include "pictures/picture_index.hpp"

#include <system_error>

#include "pictures/variants.hpp"
#include "pictures/vips_session.hpp"

namespace pictures {

namespace {

constexpr auto kRecheckAfter = std::chrono::seconds(1);
// Names come from the database; an index this large is emptied rather than grown.
constexpr std::size_t kMaxEntries = 20'000;

bool stays_below_root(std::string_view relative) {
    // An absolute path would replace the root when joined to it with '/'.
    if (relative.empty() || relative.front() == '/') return false;
    for (const auto& part : std::filesystem::path(relative)) {
        // Compares whole path parts: "a/../b.png" is refused, "a..b.png" is not.
        if (part == "..") return false;
    }
    return true;
}

// The picture's size upright, from its header; 0×0 when it is no picture we take.
void read_size(const std::filesystem::path& file, Shown& shown) {
    // The early returns leave `shown` untouched; look() passes a cleared one, so the size stays
    // 0×0.
    if (!detail::vips_ready()) return;
    const char* loader = vips_foreign_find_load(file.c_str());
    if (!loader || !detail::is_accepted_loader(loader)) {
        detail::take_vips_error("");
        return;
    }
    detail::Image header(vips_image_new_from_file(file.c_str(), nullptr));
    if (!header) {
        detail::take_vips_error("");
        return;
    }
    detail::upright_size(header.get(), shown.width, shown.height);
}

}  // namespace

Shown PictureIndex::look(const std::filesystem::path& file, Entry& entry) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Clears the remembered answer too, so calls within the next second also find no picture.
    if (ec || !std::filesystem::is_regular_file(status)) return entry.shown = {}, entry.size = 0, Shown{};
    const auto modified = std::filesystem::last_write_time(file, ec);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return entry.shown = {}, Shown{};
    // A width of 0 forces another read, so a file that is no picture has its header tried at each
    // look.
    if (modified != entry.modified || size != entry.size || entry.shown.width == 0) {
        entry.modified = modified;
        entry.size = size;
        entry.shown = {};
        read_size(file, entry.shown);
    }
    // Variants can appear or vanish while the picture itself stays the same, so they are not tied
    // to the check above.
    entry.shown.variants = current_variants(file, entry.shown.width);
    return entry.shown;
}

Shown PictureIndex::find(std::string_view relative) {
    if (!stays_below_root(relative)) return {};
    const auto now = std::chrono::steady_clock::now();
    // Held during the file access in look() as well, so no other call can empty the map while `it`
    // is in use.
    std::lock_guard lock(mutex_);
    auto it = entries_.find(relative);
    if (it != entries_.end() && now - it->second.checked < kRecheckAfter) return it->second.shown;
    if (it == entries_.end()) {
        if (entries_.size() >= kMaxEntries) entries_.clear();
        it = entries_.emplace(std::string(relative), Entry{}).first;
    }
    // Set before the look and whatever it finds, so a missing file is also asked for at most once
    // a second.
    it->second.checked = now;
    return look(root_ / relative, it->second);
}

}  // namespace pictures
