// Copies of the video reviews' thumbnails on the site's own origin. A page that shows a
// review asks for its copy; one thread of its own fetches what is missing (YouTube's large
// thumbnail, or its smaller one when the video has no large one), checks that it decodes,
// and stores it as "images/video-ID.jpg" with its WebP variants. Visitors' browsers then
// never contact YouTube before they play a video, and get a picture sized to their
// screen; until the copy exists (or where the server cannot reach YouTube) pages show the
// site's own picture. A copy that cannot be made is tried again later (ThumbnailSource).
//
//   pictures::VideoThumbnails thumbnails(site, {});   // lives as long as the server
//   thumbnails.want(video_id);                       // returns at once
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace pictures {

// A YouTube video id: 11 letters, digits, "-" or "_".
bool is_video_id(std::string_view id);

// Where the copy of a video's thumbnail is kept, below the site folder ("images/video-ID.jpg":
// beside the site's own pictures, so pages name its variants as theirs); empty when `id`
// is no video id.
std::string video_thumbnail_path(std::string_view id);

struct ThumbnailSource {
    // The thumbnails' address up to the id: "<origin>ID/maxresdefault.jpg". Empty: no copies
    // are made (pages show the site's own picture).
    std::string origin = "https://img.youtube.com/vi/";
    // When a copy failed for want of a usable answer (the host unreachable, a timeout, an
    // error status), or for an answer that there is no thumbnail or that is no picture (a
    // deleted or private video: YouTube has none).
    std::chrono::seconds retry_after{std::chrono::hours(1)};
    std::chrono::seconds retry_missing_after{std::chrono::hours(24)};
};

class VideoThumbnails {
public:
    // The worker thread's name (at most 15 characters).
    static constexpr const char* kThreadName = "tarvo-thumbs";

    VideoThumbnails(std::filesystem::path site, ThumbnailSource source);
    ~VideoThumbnails();
    VideoThumbnails(const VideoThumbnails&) = delete;
    VideoThumbnails& operator=(const VideoThumbnails&) = delete;

    // Makes the copy of this video's thumbnail unless it exists, is being made, or failed
    // and waits for its next try. Anything that is no video id is ignored.
    void want(std::string_view id);

    // Waits until nothing is queued or being fetched; false when `limit` passed first.
    bool wait_idle(std::chrono::milliseconds limit);

private:
    struct Outcome {
        std::string error;         // empty on success
        bool unreachable = false;  // no answer from the host at all
        bool transient = false;    // worth another try soon: no answer, or an error status
    };
    void run();
    // Fetches and stores one copy.
    Outcome copy(const std::string& id);

    std::filesystem::path site_;
    ThumbnailSource source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::set<std::string, std::less<>> known_;  // copied, queued or being fetched
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> next_try_;
    bool busy_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace pictures
