// Compressed answers through real requests: static text files in brotli or gzip with their
// own validators, ranges of the plain bytes, precompressed files beside the original,
// pages compressed as they are made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "decompress.hpp"
#include "http/static_files.hpp"
#include "http_client.hpp"
#include "server_thread.hpp"
#include "temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The running number makes every line different, so the text shrinks well without being one block
// copied over: repeated("PNG", 500) starts with PNG0, PNG1 and ends with PNG499. A count of zero
// gives an empty string.
std::string repeated(std::string_view line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += std::string(line) + std::to_string(i) + "\n";
    return out;
}

// GoogleTest builds this fixture anew for each test, so a test may rewrite files under assets
// without touching what another test sees.
class CompressionTest : public ::testing::Test {
protected:
    CompressionTest() {
        // Thai letters take three bytes each in UTF-8, so the sizes and ranges checked below count
        // bytes, not characters.
        css_ = repeated(".card{margin:0 auto;color:#123} /* รถจักรยานยนต์ */ ", 200);
        page_ = repeated("<li>ฮอนด้า เวฟ 110i</li>", 300);
        dir_.write("assets/site.css", css_);
        dir_.write("assets/tiny.css", "a{}");
        // These bytes are plain text that would shrink well, so if the picture comes back
        // uncompressed, poor compression cannot be the reason.
        dir_.write("assets/photo.png", repeated("PNG", 500));
        dir_.write("assets/vendor.js", repeated("function f(){return 1}", 100));
        root_ = dir_.path() / "assets";
        router_.prefix("/assets/", files_.folder(root_, "/assets/"), http::Run::Inline);
        // The handler reads page_ through this while the server runs. That needs no lock because
        // page_ is filled before the server starts and left alone afterwards.
        router_.any("/page", [this](http::Request&, http::Response& res) {
            res.headers.set("Content-Type", "text/html; charset=utf-8");
            res.body = page_;
        });
        router_.any("/small", [](http::Request&, http::Response& res) {
            res.headers.set("Content-Type", "text/html; charset=utf-8");
            res.body = "<p>สั้น</p>";
        });
        // Comes last, so that the files and routes are all in place before the first request can
        // arrive.
        server_ = std::make_unique<ServerThread>(router_);
    }
    Client client() const { return Client(server_->port()); }

    // Members are destroyed in reverse order: server_ goes first, while the router, the file
    // handler and the directory it works with still exist. Keep it declared last.
    TempDir dir_;
    fs::path root_;
    std::string css_, page_;
    http::StaticFiles files_;
    http::Router router_;
    std::unique_ptr<ServerThread> server_;
};

TEST_F(CompressionTest, StaticTextGoesInTheCodingTheClientPrefers) {
    // In the first case gzip and br carry equal weight and gzip is named first, yet br is
    // expected: order in the header does not decide. A weight of q=0 forbids br, which leaves
    // gzip.
    struct Case {
        const char* accept;
        // Serves both as the expected Content-Encoding and as the coding handed to decompress.
        const char* coding;
    } cases[] = {
        {"gzip, deflate, br, zstd", "br"},
        {"gzip", "gzip"},
        {"br;q=0, gzip", "gzip"},
        {"", ""},
        {"identity", ""},
    };
    for (const auto& c : cases) {
        Reply r = client().get("/assets/site.css", {{"Accept-Encoding", c.accept}});
        ASSERT_EQ(r.status, 200) << c.accept;
        EXPECT_EQ(r.header("Content-Encoding"), c.coding) << c.accept;
        // Expected on the uncompressed answers too: a shared cache has to know that another
        // Accept-Encoding would have brought other bytes.
        EXPECT_EQ(r.header("Vary"), "Accept-Encoding") << c.accept;
        EXPECT_EQ(r.header("Content-Type"), "text/css; charset=utf-8") << c.accept;
        // The client leaves the body as it was sent, so this compares the length with the
        // compressed bytes, not with the size of the file.
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size())) << c.accept;
        EXPECT_EQ(decompress(r.body, c.coding), css_) << c.accept;
        if (*c.coding) EXPECT_LT(r.body.size(), css_.size() / 4) << c.accept;
    }
}

// Three forms of one URL need three tags. With a shared tag, a cache could take its brotli copy
// for a current plain one.
TEST_F(CompressionTest, EachCodingHasItsOwnValidatorAndRevalidates) {
    Reply plain = client().get("/assets/site.css");
    Reply br = client().get("/assets/site.css", {{"Accept-Encoding", "br"}});
    Reply gz = client().get("/assets/site.css", {{"Accept-Encoding", "gzip"}});
    ASSERT_FALSE(plain.header("ETag").empty());
    EXPECT_NE(br.header("ETag"), plain.header("ETag"));
    EXPECT_NE(gz.header("ETag"), plain.header("ETag"));
    EXPECT_NE(gz.header("ETag"), br.header("ETag"));

    // Same coding and same tag, so the client's copy is current: the 304 repeats the tag and Vary
    // but sends no bytes.
    Reply again = client().get("/assets/site.css", {{"Accept-Encoding", "br"}, {"If-None-Match", br.header("ETag")}});
    EXPECT_EQ(again.status, 304);
    EXPECT_EQ(again.header("ETag"), br.header("ETag"));
    EXPECT_EQ(again.header("Vary"), "Accept-Encoding");
    EXPECT_EQ(again.body, "");
    // The plain version's tag does not stand for the compressed bytes, nor the other way.
    EXPECT_EQ(client().get("/assets/site.css", {{"Accept-Encoding", "br"}, {"If-None-Match", plain.header("ETag")}}).status,
              200);
    EXPECT_EQ(client().get("/assets/site.css", {{"If-None-Match", br.header("ETag")}}).status, 200);
}

TEST_F(CompressionTest, RangesAndHeadAnswerForTheBytesTheyDescribe) {
    // Both ends of a range count, so bytes=0-9 is ten bytes. They are cut from the plain file even
    // though the client accepts compression.
    Reply range = client().get("/assets/site.css", {{"Accept-Encoding", "br, gzip"}, {"Range", "bytes=0-9"}});
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.header("Content-Encoding"), "");
    EXPECT_EQ(range.body, css_.substr(0, 10));

    Reply full = client().get("/assets/site.css", {{"Accept-Encoding", "gzip"}});
    // HEAD has to announce the length of the compressed body that GET sends, not that of the file
    // on disk.
    Reply head = client().request("HEAD", "/assets/site.css", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Encoding"), "gzip");
    EXPECT_EQ(head.header("Content-Length"), std::to_string(full.body.size()));
    EXPECT_EQ(head.body, "");
}

TEST_F(CompressionTest, SmallFilesAndPicturesStayAsTheyAre) {
    for (const char* path : {"/assets/tiny.css", "/assets/photo.png"}) {
        Reply r = client().get(path, {{"Accept-Encoding", "br, gzip"}});
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.header("Content-Encoding"), "") << path;
        // No Accept-Encoding would change these answers, so Vary is expected to be missing as
        // well.
        EXPECT_EQ(r.header("Vary"), "") << path;
    }
}

TEST_F(CompressionTest, APrecompressedFileBesideTheOriginalIsServedUnlessOlder) {
    // A marker the server's own compression would never make: proves the file was taken.
    const std::string made_elsewhere = "made by the build";
    fs::path js = root_ / "vendor.js";
    // Written while the server is already running, so the copy has to be found at request time.
    // The marker is not valid gzip, which is why the body is compared raw.
    dir_.write("assets/vendor.js.gz", made_elsewhere);
    Reply r = client().get("/assets/vendor.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(r.header("Content-Encoding"), "gzip");
    EXPECT_EQ(r.body, made_elsewhere);

    // The original changed after its compressed copy was made: the copy is stale.
    dir_.write("assets/vendor.js", "let changed = 1;" + repeated("function g(){return 2}", 100));
    // The first entry is the access time, left alone by UTIME_OMIT; the second is the modification
    // time, filled in next.
    struct timespec later[2] = {{0, UTIME_OMIT}, {0, 0}};
    ::clock_gettime(CLOCK_REALTIME, &later[1]);
    // Two writes in quick succession can get the same timestamp. Five seconds ahead makes the
    // original clearly newer than its copy.
    later[1].tv_sec += 5;
    ASSERT_EQ(::utimensat(AT_FDCWD, js.c_str(), later, 0), 0);
    // Still gzip, but now made by the server from the new text.
    r = client().get("/assets/vendor.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(r.header("Content-Encoding"), "gzip");
    auto body = decompress(r.body, "gzip");
    // Stops here if the stale marker was served after all, since it would not decompress and there
    // would be no body to look into.
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->starts_with("let changed = 1;"));
}

TEST_F(CompressionTest, PagesAreCompressedAsTheyAreMade) {
    // Unlike the static files, a page gets gzip when gzip and br are equally welcome; br is used
    // when the client accepts nothing else, as the next request shows.
    Reply gz = client().get("/page", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_EQ(gz.status, 200);
    EXPECT_EQ(gz.header("Content-Encoding"), "gzip");
    EXPECT_EQ(gz.header("Vary"), "Accept-Encoding");
    EXPECT_EQ(decompress(gz.body, "gzip"), page_);

    Reply br_only = client().get("/page", {{"Accept-Encoding", "br"}});
    EXPECT_EQ(br_only.header("Content-Encoding"), "br");
    EXPECT_EQ(decompress(br_only.body, "br"), page_);

    Reply plain = client().get("/page");
    EXPECT_EQ(plain.header("Content-Encoding"), "");
    EXPECT_EQ(plain.header("Vary"), "Accept-Encoding");
    EXPECT_EQ(plain.body, page_);

    // The body is only 19 bytes: seven of tags and four Thai characters of three bytes each.
    Reply small = client().get("/small", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(small.header("Content-Encoding"), "");
    EXPECT_EQ(small.body, "<p>สั้น</p>");
}

}  // namespace
