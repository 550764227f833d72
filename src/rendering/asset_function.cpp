#include "rendering/asset_function.hpp"

#include <map>
#include <shared_mutex>
#include <string>

#include "http/url.hpp"

namespace rendering {

namespace {

// Fingerprints as last looked up, each with the watch's generation at that moment.
class Fingerprints {
public:
    Fingerprints(const http::StaticFiles& files, std::filesystem::path site, std::shared_ptr<http::FolderWatch> watch)
        : files_(files), site_(std::move(site)), watch_(std::move(watch)) {}

    std::string of(std::string_view address) {
        // The file server refuses an address that is no clean path below the site; nothing of it is watched.
        if (!watch_ || !address.starts_with('/') || !http::is_clean_path(address)) {
            return files_.fingerprint(site_, address);
        }
        const std::uint64_t generation = watch_->generation();
        {
            std::shared_lock lock(mutex_);
            auto it = known_.find(address);
            if (it != known_.end() && it->second.generation == generation) return it->second.fingerprint;
        }
        // Watched before the file is looked at, so a change from here on shows.
        watch_->watch_folder_of((site_ / std::filesystem::path(address).relative_path()).native());
        std::string fingerprint = files_.fingerprint(site_, address);
        std::unique_lock lock(mutex_);
        // Addresses come from the page files; an unusual number of them is forgotten rather than kept.
        if (known_.size() >= kMaxAddresses) known_.clear();
        known_.insert_or_assign(std::string(address), Known{generation, fingerprint});
        return fingerprint;
    }

private:
    static constexpr std::size_t kMaxAddresses = 1024;
    struct Known {
        std::uint64_t generation;
        std::string fingerprint;
    };
    const http::StaticFiles& files_;
    const std::filesystem::path site_;
    const std::shared_ptr<http::FolderWatch> watch_;
    std::shared_mutex mutex_;
    std::map<std::string, Known, std::less<>> known_;
};

}  // namespace

tmpl::Function asset_function(const http::StaticFiles& files, const std::filesystem::path& site,
                              std::shared_ptr<http::FolderWatch> watch) {
    auto fingerprints = std::make_shared<Fingerprints>(files, site, std::move(watch));
    return tmpl::func([fingerprints](std::string_view address) -> tmpl::FuncResult {
        std::string out(address);
        const std::string print = fingerprints->of(address);
        if (!print.empty()) out += "?v=" + print;
        return tmpl::Value::text(out);
    });
}

}  // namespace rendering
