/*
 * Answers from a map of entries keyed by relative path, each filled from the file by look().
 * find_shared() turns unfit paths away, returns a recent entry as it is and sends an older or new
 * one through look(). That reads the picture's header again only when the file's time or size
 * differs or no width is known. One mutex guards the map and stays held during the file work, so
 * lookups take turns.
 */
#include "pictures/picture_index.hpp"

#include <system_error>

#include "http/url.hpp"
#include "pictures/variants.hpp"
#include "pictures/vips_session.hpp"

namespace pictures {

namespace {

constexpr auto kRecheckAfter = std::chrono::seconds(1);
// Names come from the database; an index this large is emptied rather than grown.
constexpr std::size_t kMaxEntries = 20'000;

// A leading '/' matters because joining an absolute path to root_ would drop root_ altogether.
bool stays_below_root(std::string_view relative) {
    return !relative.empty() && relative.front() != '/' && !http::has_dot_dot(relative);
}

const std::shared_ptr<const Shown>& no_picture() {
    static const auto none = std::make_shared<const Shown>();
    return none;
}

// The picture's size upright, from its header; 0×0 when it is no picture we take.
void read_size(const std::filesystem::path& file, Shown& shown) {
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

void PictureIndex::look(const std::filesystem::path& file, Entry& entry) {
    const auto none = [&] {
        entry.size = 0;
        entry.shown = no_picture();
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || ec) return none();
    const auto modified = std::filesystem::last_write_time(file, ec);
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return none();
    Shown shown;
    // Any difference in time counts, so a replacement with an older date is noticed too. An entry
    // of width 0 is read again at each look, even if its file is unchanged.
    if (modified != entry.modified || size != entry.size || !entry.shown || entry.shown->width == 0) {
        entry.modified = modified;
        entry.size = size;
        read_size(file, shown);
    } else {
        shown.width = entry.shown->width;
        shown.height = entry.shown->height;
    }
    // Looked up even for an unchanged picture, since variants are files of their own and may
    // appear later.
    shown.variants = current_variants(file, shown.width);
    // Unchanged, the answer stays the same object.
    if (!entry.shown || *entry.shown != shown) entry.shown = std::make_shared<const Shown>(std::move(shown));
}

std::shared_ptr<const Shown> PictureIndex::find_shared(std::string_view relative) {
    if (!stays_below_root(relative)) return no_picture();
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(relative);
    // A thread that waited for the lock may hold a `now` earlier than `checked`; the negative
    // difference is below the limit, so it takes the fresh answer.
    if (it != entries_.end() && now - it->second.checked < kRecheckAfter) return it->second.shown;
    if (it == entries_.end()) {
        // Answers already handed out survive this, as callers share their ownership.
        if (entries_.size() >= kMaxEntries) entries_.clear();
        it = entries_.emplace(std::string(relative), Entry{}).first;
    }
    it->second.checked = now;
    look(root_ / relative, it->second);
    return it->second.shown;
}

}  // namespace pictures
