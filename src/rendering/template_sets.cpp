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

bool same_files(const std::vector<tmpl::File>& a, const std::vector<tmpl::File>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

TemplateSets::Parsed TemplateSets::get(const std::filesystem::path& root, const std::vector<std::string>& paths) {
    tmpl::LoadResult loaded = tmpl::load_files(root, paths);
    if (!loaded.ok()) return {nullptr, std::move(loaded.error)};

    std::string key = key_of(root, paths);
    {
        std::shared_lock lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end() && same_files(it->second->files, loaded.files)) return {it->second->set, {}};
    }

    auto entry = std::make_shared<Entry>();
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
