#include "rendering/asset_function.hpp"

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "http/fingerprint.hpp"

namespace rendering {

namespace {

constexpr auto kRecheckAfter = std::chrono::seconds(1);
constexpr std::size_t kMaxEntries = 1000;

class Fingerprints {
public:
    explicit Fingerprints(std::filesystem::path site) : site_(std::move(site)) {}

    // The fingerprint of the file at `address` ("/assets/…"); empty when there is none.
    std::string of(const std::string& address) {
        if (!address.starts_with('/') || address.find("..") != std::string::npos) return {};
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        Entry& e = entries_[address];
        if (now - e.checked < kRecheckAfter && e.checked.time_since_epoch().count() != 0) return e.fingerprint;
        e.checked = now;
        const std::filesystem::path file = site_ / address.substr(1);
        std::error_code ec;
        const auto modified = std::filesystem::last_write_time(file, ec);
        const auto size = ec ? 0 : std::filesystem::file_size(file, ec);
        if (ec) return e.fingerprint = {};
        if (modified != e.modified || size != e.size || e.fingerprint.empty()) {
            std::ifstream in(file, std::ios::binary);
            const std::string content((std::istreambuf_iterator<char>(in)), {});
            e.modified = modified;
            e.size = size;
            e.fingerprint = in.bad() ? std::string() : http::fingerprint(content);
        }
        if (entries_.size() > kMaxEntries) {
            std::string kept = std::move(e.fingerprint);
            entries_.clear();
            return kept;
        }
        return e.fingerprint;
    }

private:
    struct Entry {
        std::chrono::steady_clock::time_point checked;
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::string fingerprint;
    };
    std::filesystem::path site_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace

tmpl::Function asset_function(const std::filesystem::path& site) {
    auto fingerprints = std::make_shared<Fingerprints>(site);
    return tmpl::func([fingerprints](std::string_view address) -> tmpl::FuncResult {
        std::string out(address);
        const std::string print = fingerprints->of(out);
        if (!print.empty()) out += "?v=" + print;
        return tmpl::Value::text(out);
    });
}

}  // namespace rendering
