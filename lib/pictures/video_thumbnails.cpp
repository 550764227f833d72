#include "pictures/video_thumbnails.hpp"

#include <array>
#include <vector>

#include "log/log.hpp"
#include "pictures/variants.hpp"
#include "threads/signal_free_thread.hpp"
#include "web_fetch/fetch.hpp"

namespace pictures {
namespace {

constexpr std::size_t kVideoIdLength = 11;
// YouTube's thumbnails, the best first. A video without the large one answers 404 for it,
// or (through some caches) a 120-pixel grey placeholder, which is taken as missing too.
constexpr std::array<std::string_view, 2> kThumbnailNames{"maxresdefault.jpg", "hqdefault.jpg"};
constexpr int kPlaceholderWidth = 120;
constexpr std::size_t kMaxThumbnailBytes = 4 * 1024 * 1024;
// The memory a thumbnail's decoding may take, well below an upload's: YouTube's largest
// (1280 × 720) takes about 15 MiB, a square picture with variants up to 1440 pixels 33 MiB;
// an origin that sends a huge picture in a few hundred kilobytes is refused.
constexpr std::uint64_t kMostThumbnailDecodeBytes = 48 * 1024 * 1024;

bool id_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

// The id becomes part of a file name and of a URL, and this check keeps slashes and dots out of
// both.
bool is_video_id(std::string_view id) {
    if (id.size() != kVideoIdLength) return false;
    for (char c : id)
        if (!id_character(c)) return false;
    return true;
}

std::string video_thumbnail_path(std::string_view id) {
    if (!is_video_id(id)) return {};
    return "images/video-" + std::string(id) + ".jpg";
}

VideoThumbnails::VideoThumbnails(std::filesystem::path site, ThumbnailSource source)
    : site_(std::move(site)), source_(std::move(source)) {
    // No thread runs without an origin; want() tests the same condition, so nothing queues up that
    // no one would take.
    if (source_.origin.empty()) return;
    thread_ = threads::start_signal_free(kThreadName, [this] { run(); });
}

VideoThumbnails::~VideoThumbnails() {
    {
        // stopping_ is atomic, but it is set under the mutex so that the worker cannot test it,
        // miss the notification and then sleep for good.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void VideoThumbnails::want(std::string_view id) {
    if (source_.origin.empty() || !is_video_id(id)) return;
    {
        std::lock_guard lock(mutex_);
        // Ids already copied stay in known_, so a file deleted while the server runs is not
        // fetched again until a restart.
        if (known_.contains(id)) return;
        if (auto failed = next_try_.find(id); failed != next_try_.end()) {
            if (std::chrono::steady_clock::now() < failed->second) return;
            next_try_.erase(failed);
        }
        known_.emplace(id);
        queue_.emplace_back(id);
    }
    changed_.notify_all();
}

bool VideoThumbnails::wait_idle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the id being fetched has already left it, and only busy_ tells
    // of it.
    return changed_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void VideoThumbnails::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping wins over waiting work; ids still queued are dropped.
        if (stopping_) return;
        std::string id = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        Outcome outcome;
        // A file from an earlier run leaves the outcome empty, which counts as success and keeps
        // the id in known_.
        if (!std::filesystem::exists(site_ / video_thumbnail_path(id))) outcome = copy(id);
        lock.lock();
        busy_ = false;
        if (!outcome.error.empty()) {
            std::vector<std::string> failed{id};
            // Without an answer from the host the others would fail the same way: they wait
            // for the next try with this one, and the log has one line for all of them.
            if (outcome.unreachable) {
                // If A fails while B and C are queued, all three get the same next try and the log
                // line ends with "(2 more wait for the next try)".
                failed.insert(failed.end(), queue_.begin(), queue_.end());
                queue_.clear();
                if (failed.size() > 1) outcome.error += fmt::format(" ({} more wait for the next try)", failed.size() - 1);
            }
            const auto next_try = std::chrono::steady_clock::now() +
                                  (outcome.transient ? source_.retry_after : source_.retry_missing_after);
            for (const std::string& f : failed) {
                // Without this, want() would find the id in known_ and return before it looked at
                // the retry time.
                known_.erase(f);
                next_try_[f] = next_try;
            }
            logging::out("❌ Video thumbnail {} not copied: {}", id, outcome.error);
        }
        changed_.notify_all();
    }
}

VideoThumbnails::Outcome VideoThumbnails::copy(const std::string& id) {
    const auto soon = [](std::string error) { return Outcome{std::move(error), false, true}; };
    const auto later = [](std::string error) { return Outcome{std::move(error), false, false}; };
    const web_fetch::Limits limits{.max_bytes = kMaxThumbnailBytes, .cancel = &stopping_};
    for (std::string_view name : kThumbnailNames) {
        const std::string url = source_.origin + id + "/" + std::string(name);
        web_fetch::Fetched fetched = web_fetch::get(url, limits);
        if (!fetched.ok()) return Outcome{fmt::format("cannot fetch {}: {}", url, fetched.error), true, true};
        if (fetched.status == 404) continue;
        if (fetched.status != 200) return soon(fmt::format("{} answered {}", url, fetched.status));
        Derived derived = derive(fetched.body, kMostThumbnailDecodeBytes);
        if (!derived.ok()) return later(fmt::format("{} is no picture: {}", url, derived.error));
        if (derived.width <= kPlaceholderWidth) continue;

        const std::filesystem::path target = site_ / video_thumbnail_path(id);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);  // a site without pictures yet
        if (ec) return soon(fmt::format("cannot create {}: {}", target.parent_path().string(), ec.message()));
        // The variants first: a page that finds the copy finds its variants with it.
        if (std::string error = write_variants(target, derived); !error.empty()) return soon(error);
        if (std::string error = write_file(target, fetched.body); !error.empty()) return soon(error);
        return {};
    }
    return later("YouTube has no thumbnail of this video");
}

}  // namespace pictures
