// The copies of video thumbnails, fetched from a stand-in of YouTube's thumbnail host on
// this machine.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "pictures/variants.hpp"
#include "pictures/video_thumbnails.hpp"
#include "server_thread.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::ServerThread;
using testing_support::TempDir;

// Runs pictures::VideoThumbnails against a local HTTP host and checks which copies appear below a
// temporary site folder and how many requests they cost. Each test sets up the host's files, calls
// want() for a video id, waits with wait_idle() until the background work is done, and only then
// looks at the disk and the counters. The two pauses in the options decide whether a second want()
// asks the host again: retry_missing_after follows an answer without a usable thumbnail,
// retry_after a host in trouble. This limit is only an upper bound, as wait_idle() returns once
// the work is finished.
constexpr auto kWait = 20s;

// Serves the files it is given below /vi/ (404 for the rest) and counts the requests; a
// host in trouble answers every request with 503.
class ThumbnailHost {
public:
    explicit ThumbnailHost(bool in_trouble = false) {
        // The handler keeps a pointer to this object and runs on the server's side while the test
        // thread calls put() and the counters, so both sides take mutex_ before touching the maps.
        router_.prefix("/vi/", [this, in_trouble](http::Request& request, http::Response& response) {
            std::lock_guard lock(mutex_);
            // Counted before the answer is chosen, so a 404 or a 503 counts as a request too.
            ++requests_[request.path];
            if (in_trouble) {
                response.status = 503;
                return;
            }
            auto file = files_.find(request.path);
            if (file == files_.end()) {
                response.status = 404;
                response.body = "not found";
                return;
            }
            response.headers.set("Content-Type", "image/jpeg");
            response.body = file->second;
        });
        // Started last, when the route is in place.
        server_ = std::make_unique<ServerThread>(router_);
    }
    // May be called while the server runs; a later test uses this to let a thumbnail appear
    // between two attempts.
    void put(const std::string& path, std::string content) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(content);
    }
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        // Asking for a path never requested adds an entry of 0, which leaves the sum in
        // all_requests() as it was.
        return requests_[path];
    }
    int all_requests() {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : requests_) n += count;
        return n;
    }
    // Ends in "/vi/", and the copier appends the id and file name: the request path becomes
    // /vi/dQw4w9WgXcQ/maxresdefault.jpg, the key used with put().
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server_->port()) + "/vi/"; }

private:
    http::Router router_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, int> requests_;
    // Declared last and so destroyed first: the server is gone before the maps and the mutex its
    // handler uses.
    std::unique_ptr<ServerThread> server_;
};

constexpr std::string_view kId = "dQw4w9WgXcQ";

std::filesystem::path copy_of(const TempDir& site, std::string_view id) {
    return site.path() / pictures::video_thumbnail_path(id);
}

// The copy must equal the served bytes, not a re-encoded picture, and its variants must be the
// full set of widths for a 1280-pixel original.
TEST(VideoThumbnails, TheLargeThumbnailIsCopiedWithItsVariants) {
    ThumbnailHost host;
    const std::string large = testing_support::test_png("large", 1280, 720);
    host.put("/vi/dQw4w9WgXcQ/maxresdefault.jpg", large);
    TempDir site;
    pictures::VideoThumbnails thumbnails(site.path(), {.origin = host.origin()});

    thumbnails.want(kId);
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_EQ(testing_support::read_file(copy_of(site, kId)), large);
    EXPECT_EQ(pictures::current_variants(copy_of(site, kId), 1280), pictures::variant_widths(1280));

    // Made once: asked again (by every later page view), nothing is fetched.
    thumbnails.want(kId);
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_EQ(host.requests("/vi/dQw4w9WgXcQ/maxresdefault.jpg"), 1);
}

// The placeholder is a valid picture, so it has to be turned down for its size; the 480-pixel
// hqdefault.jpg is then fetched instead. At that width the only variant is 480 itself.
TEST(VideoThumbnails, AVideoWithoutTheLargeThumbnailGetsTheSmallerOne) {
    // YouTube answers 404 for a missing large thumbnail, or a 120-pixel placeholder.
    const std::map<std::string, std::optional<std::string>> large_answers = {
        {"404", std::nullopt},
        {"placeholder", testing_support::test_png("grey", 120, 90)},
    };
    for (const auto& [name, large] : large_answers) {
        SCOPED_TRACE(name);
        ThumbnailHost host;
        if (large) host.put("/vi/dQw4w9WgXcQ/maxresdefault.jpg", *large);
        const std::string small = testing_support::test_png("small", 480, 360);
        host.put("/vi/dQw4w9WgXcQ/hqdefault.jpg", small);
        TempDir site;
        pictures::VideoThumbnails thumbnails(site.path(), {.origin = host.origin()});

        thumbnails.want(kId);
        ASSERT_TRUE(thumbnails.wait_idle(kWait));
        EXPECT_EQ(testing_support::read_file(copy_of(site, kId)), small);
        EXPECT_EQ(pictures::current_variants(copy_of(site, kId), 480), std::vector<int>{480});
    }
}

// The host works in every case, but has nothing usable. With retry_after at 0 and
// retry_missing_after at an hour, a failure filed under the wrong pause would be fetched again at
// once and raise the count.
TEST(VideoThumbnails, NothingIsStoredWhenNoPictureComesAndTheFailureWaitsForItsRetry) {
    struct Case {
        std::string name;
        std::optional<std::string> large;  // served as maxresdefault.jpg (nothing: 404)
        std::optional<std::string> small;  // served as hqdefault.jpg
    };
    const Case cases[] = {
        {"no thumbnail at all", std::nullopt, std::nullopt},
        {"a page instead of a picture", "<html>sign in</html>", std::nullopt},
        {"a cut-off picture", testing_support::test_png("cut", 1280, 720).substr(0, 200), std::nullopt},
        // 70 KB that would take about 75 MiB to decode: taken as an upload, not from a thumbnail host.
        {"a picture too costly to decode", testing_support::black_picture(4000, 3000, ".jpg[interlace]"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailHost host;
        if (c.large) host.put("/vi/dQw4w9WgXcQ/maxresdefault.jpg", *c.large);
        if (c.small) host.put("/vi/dQw4w9WgXcQ/hqdefault.jpg", *c.small);
        TempDir site;
        // Only the pause of an answer without a thumbnail is long.
        pictures::VideoThumbnails thumbnails(site.path(),
                                             {.origin = host.origin(), .retry_after = 0s, .retry_missing_after = 1h});

        thumbnails.want(kId);
        ASSERT_TRUE(thumbnails.wait_idle(kWait));
        EXPECT_FALSE(std::filesystem::exists(copy_of(site, kId)));
        // The exact number is left open, since it depends on whether the smaller thumbnail was
        // tried as well; what matters is that the second want() does not add to it.
        const int tried = host.all_requests();
        EXPECT_GE(tried, 1);

        thumbnails.want(kId);  // within the pause: not again
        ASSERT_TRUE(thumbnails.wait_idle(kWait));
        EXPECT_EQ(host.all_requests(), tried);
    }
}

// With a pause of 0 the second want() on the same object may ask again at once. The thumbnail was
// put on the host in the meantime, so the earlier failure must not stick.
TEST(VideoThumbnails, AFailedCopyIsTriedAgainAfterItsPause) {
    ThumbnailHost host;
    TempDir site;
    pictures::VideoThumbnails thumbnails(site.path(), {.origin = host.origin(), .retry_missing_after = 0s});
    thumbnails.want(kId);
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_FALSE(std::filesystem::exists(copy_of(site, kId)));

    const std::string large = testing_support::test_png("later", 1280, 720);
    host.put("/vi/dQw4w9WgXcQ/maxresdefault.jpg", large);
    thumbnails.want(kId);
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_EQ(testing_support::read_file(copy_of(site, kId)), large);
}

TEST(VideoThumbnails, AnUnreachableHostLeavesNoCopyAndDoesNotHoldTheServer) {
    std::string origin;
    {
        // The inner block destroys the host, so its port refuses connections while origin still
        // names it.
        ThumbnailHost gone;  // a port that was just free: nothing listens there now
        origin = gone.origin();
    }
    TempDir site;
    pictures::VideoThumbnails thumbnails(site.path(), {.origin = origin});
    // Several ids, so the wait below covers a queue of failures and not just one.
    for (std::string_view id : {"dQw4w9WgXcQ", "aaaaaaaaaaa", "bbbbbbbbbbb"}) thumbnails.want(id);
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_FALSE(std::filesystem::exists(copy_of(site, kId)));
}

// A 503 must use retry_after and not the pause for a missing thumbnail. With an hour, asking twice
// makes one request; with 0 it makes two. One request per attempt also shows that a 503 for the
// large thumbnail does not lead on to the smaller one.
TEST(VideoThumbnails, AHostInTroubleIsAskedAgainAfterTheShortPause) {
    struct Case {
        std::chrono::seconds retry_after;
        int requests;  // after asking twice
    };
    for (const Case& c : {Case{1h, 1}, Case{0s, 2}}) {
        SCOPED_TRACE(c.retry_after.count());
        ThumbnailHost host(true);
        TempDir site;
        pictures::VideoThumbnails thumbnails(
            site.path(), {.origin = host.origin(), .retry_after = c.retry_after, .retry_missing_after = 1h});
        for (int i = 0; i < 2; ++i) {
            thumbnails.want(kId);
            ASSERT_TRUE(thumbnails.wait_idle(kWait));
        }
        EXPECT_EQ(host.all_requests(), c.requests);
        EXPECT_FALSE(std::filesystem::exists(copy_of(site, kId)));
    }
}

TEST(VideoThumbnails, OnlyVideoIdsAndMissingCopiesAreFetched) {
    ThumbnailHost host;
    host.put("/vi/dQw4w9WgXcQ/maxresdefault.jpg", testing_support::test_png("new", 1280, 720));
    TempDir site;
    const std::string kept = testing_support::test_png("kept", 640, 360);
    // Written before the copier is created, and different from the picture on the host, so a
    // needless fetch would show in the file as well as in the count.
    site.write(pictures::video_thumbnail_path(kId), kept);
    pictures::VideoThumbnails thumbnails(site.path(), {.origin = host.origin()});

    // The last of these starts with a valid id, so the whole text has to be checked and not only
    // its beginning.
    for (std::string_view id : {"../../x/y", "", "a b", "dQw4w9WgXcQ/../.."}) thumbnails.want(id);
    thumbnails.want(kId);  // its copy is there already (from an earlier run)
    ASSERT_TRUE(thumbnails.wait_idle(kWait));
    EXPECT_EQ(host.all_requests(), 0);
    EXPECT_EQ(testing_support::read_file(copy_of(site, kId)), kept);
}

TEST(VideoThumbnails, NoOriginMakesNoCopies) {
    TempDir site;
    pictures::VideoThumbnails thumbnails(site.path(), {.origin = ""});
    thumbnails.want(kId);
    EXPECT_TRUE(thumbnails.wait_idle(1s));
    // Looks for the whole images folder, so even a directory made in advance would fail the test.
    EXPECT_FALSE(std::filesystem::exists(site.path() / "images"));
}

}  // namespace
