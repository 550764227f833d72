#include "rendering/template_sets.hpp"

#include <mutex>

namespace rendering {

namespace {

std::string key_of(const std::filesystem::path& root, const std::vector<std::string>& paths) {
    std::string key = root.string();
    for (const std::string& path : paths) {
        key += '\0';
        key += path;
    }
    return key;
}

// root / path as a plain string (the stamps are checked on every view; a path object
// would split both into components each time). An absolute path stands alone, as with /.
const char* joined(const std::filesystem::path& root, const std::string& path, std::string& buffer) {
    if (!path.empty() && path.front() == '/') return path.c_str();
    buffer = root.native();
    if (!buffer.empty() && buffer.back() != '/') buffer += '/';
    buffer += path;
    return buffer.c_str();
}

// Stamps of the files, or none when one of them cannot be read or has changed in the last
// two seconds (and could change again within its change time's granularity).
std::vector<http::FileStamp> settled_stamps(const std::filesystem::path& root,
                                            const std::vector<std::string>& paths) {
    std::vector<http::FileStamp> stamps;
    std::string buffer;
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(joined(root, path, buffer), &st) != 0 || http::recently_changed(st)) return {};
        stamps.push_back(http::FileStamp::of(st));
    }
    return stamps;
}

bool unchanged(const std::filesystem::path& root, const std::vector<std::string>& paths,
               const std::vector<http::FileStamp>& stamps) {
    if (stamps.empty() || stamps.size() != paths.size()) return false;
    std::string buffer;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::stat(joined(root, paths[i], buffer), &st) != 0 || !stamps[i].matches(st)) return false;
    }
    return true;
}

bool same_files(const std::vector<tmpl::File>& a, const std::vector<tmpl::File>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

TemplateSets::Parsed TemplateSets::get(const std::filesystem::path& root, const std::vector<std::string>& paths) {
    std::string key = key_of(root, paths);
    std::shared_ptr<const Entry> kept;
    {
        std::shared_lock lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) kept = it->second;
    }
    const std::uint64_t generation = watch_->refresh();
    if (kept && !kept->stamps.empty() && kept->checked_at.load(std::memory_order_acquire) == generation) {
        return {kept->set, {}};
    }
    if (kept && unchanged(root, paths, kept->stamps)) {
        kept->checked_at.store(generation, std::memory_order_release);
        return {kept->set, {}};
    }

    // Watched, then stamped, then read: a change made after the folders are watched shows
    // at the next view.
    std::string buffer;
    for (const std::string& path : paths) watch_->watch_folder_of(joined(root, path, buffer));
    std::vector<http::FileStamp> stamps = settled_stamps(root, paths);
    tmpl::LoadResult loaded = tmpl::load_files(root, paths);
    if (!loaded.ok()) return {nullptr, std::move(loaded.error)};

    if (kept && same_files(kept->files, loaded.files)) {
        if (!stamps.empty()) {  // settled since: from now on checked without reading
            auto restamped = std::make_shared<Entry>();
            restamped->files = kept->files;
            restamped->set = kept->set;
            restamped->stamps = std::move(stamps);
            restamped->checked_at = generation;
            std::unique_lock lock(mutex_);
            entries_[key] = restamped;
        }
        return {kept->set, {}};
    }

    auto entry = std::make_shared<Entry>();
    entry->stamps = std::move(stamps);
    entry->checked_at = generation;
    entry->files = loaded.files;
    tmpl::ParseResult parsed = tmpl::Set::parse(std::move(loaded.files), functions_);
    if (!parsed.ok()) return {nullptr, std::move(parsed.error)};
    entry->set = std::make_shared<const tmpl::Set>(std::move(*parsed.set));

    std::unique_lock lock(mutex_);
    if (!entries_.contains(key) && entries_.size() >= kCachedTemplateSets) entries_.erase(entries_.begin());
    entries_[key] = entry;
    return {entry->set, {}};
}

}  // namespace rendering
