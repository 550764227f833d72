// The static-file responder: types, conditional and range requests, HEAD, folders,
// redirects, encoded names, symbolic links, changed files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "http/fingerprint.hpp"
#include "http/http_date.hpp"
#include "http/static_files.hpp"
#include "http_client.hpp"
#include "server_thread.hpp"
#include "temp_dir.hpp"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Builds a small tree in a temporary folder and serves its assets part under /assets/ from a
// running server. Each test gets a fresh fixture, so files it changes, adds or removes do not
// reach the others.
class StaticFilesTest : public ::testing::Test {
protected:
    StaticFilesTest() {
        root_ = dir_.path() / "assets";
        dir_.write("assets/css/site.css", "body{color:red}");
        dir_.write("assets/app.js", "console.log(1)");
        dir_.write("assets/docs/index.html", "<h1>docs</h1>");
        dir_.write("assets/logo_brand/Logo Honda.png", "PNGDATA");
        dir_.write("assets/ภาพ/รถ.jpg", "JPEGDATA");
        dir_.write("assets/list/a&b.txt", "x");
        dir_.write("assets/list/b.txt", "y");
        // An empty folder, there so that the listing has an entry that is not a file.
        fs::create_directories(root_ / "list" / "sub");
        dir_.write("assets/digits.bin", "0123456789");
        // Lies beside the served root, not below it. The symbolic link test points a link at it.
        dir_.write("secret.txt", "outside");
        router_.prefix("/assets/", files_.folder(root_, "/assets/"), http::Run::Inline);
        server_ = std::make_unique<ServerThread>(router_);
    }
    Client client() const { return Client(server_->port()); }

    // The order of these members matters. They are destroyed from the bottom up, so the server
    // stops before the router, the file responder and finally the folder it reads from go away.
    TempDir dir_;
    fs::path root_;
    http::StaticFiles files_;
    http::Router router_;
    std::unique_ptr<ServerThread> server_;
};

TEST_F(StaticFilesTest, ServesAFileWithTypeValidatorsAndLength) {
    Reply r = client().get("/assets/css/site.css");
    ASSERT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(r.body, "body{color:red}");
    EXPECT_EQ(r.header("Content-Type"), "text/css; charset=utf-8");
    EXPECT_EQ(r.header("Content-Length"), "15");
    EXPECT_FALSE(r.header("Last-Modified").empty());
    EXPECT_FALSE(r.header("ETag").empty());
    EXPECT_EQ(r.header("Accept-Ranges"), "bytes");
}

TEST_F(StaticFilesTest, ServesPercentEncodedBlankAndThaiNames) {
    Reply r = client().get("/assets/logo_brand/Logo%20Honda.png");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "PNGDATA");
    EXPECT_EQ(r.header("Content-Type"), "image/png");
    // The UTF-8 bytes of the Thai folder and file names, three per character: three characters
    // before the slash and two after it.
    r = client().get("/assets/%E0%B8%A0%E0%B8%B2%E0%B8%9E/%E0%B8%A3%E0%B8%96.jpg");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "JPEGDATA");
}

TEST_F(StaticFilesTest, AnswersConditionalRequestsWithNotModified) {
    Reply first = client().get("/assets/app.js");
    ASSERT_EQ(first.status, 200);
    // Sends the file's own Last-Modified back. Nothing has changed since that moment, so the
    // answer is 304 without a body.
    Reply by_date = client().get("/assets/app.js", {{"If-Modified-Since", first.header("Last-Modified")}});
    EXPECT_EQ(by_date.status, 304);
    EXPECT_EQ(by_date.body, "");
    Reply by_tag = client().get("/assets/app.js", {{"If-None-Match", first.header("ETag")}});
    EXPECT_EQ(by_tag.status, 304);
    Reply other_tag = client().get("/assets/app.js", {{"If-None-Match", "\"nope\""}});
    EXPECT_EQ(other_tag.status, 200);
    // The file was written moments ago by the fixture, long after 2001, so it counts as modified
    // and is sent whole.
    Reply old_date = client().get("/assets/app.js", {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}});
    EXPECT_EQ(old_date.status, 200);
    // If-Match is the reverse of If-None-Match: it asks for the file only if the tag fits, so a
    // strange tag ends in 412 and not in a full answer.
    Reply precondition = client().get("/assets/app.js", {{"If-Match", "\"nope\""}});
    EXPECT_EQ(precondition.status, 412);
}

TEST_F(StaticFilesTest, AConditionalRequestDoesNotLeakIntoTheNextOnTheSameConnection) {
    std::string tag = client().get("/assets/app.js").header("ETag");
    RawConnection c(server_->port());
    // Four requests go out in one send and their replies come back in the same order. Two plain
    // requests follow the conditional one and the range, so a validator, status or range field
    // kept from the request before would show up in them.
    ASSERT_TRUE(c.send("GET /assets/app.js HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + tag + "\r\n\r\n"
                       "GET /assets/app.js HTTP/1.1\r\nHost: x\r\n\r\n"
                       "GET /assets/app.js HTTP/1.1\r\nHost: x\r\nRange: bytes=0-6\r\n\r\n"
                       "GET /assets/app.js HTTP/1.1\r\nHost: x\r\n\r\n"));
    Reply not_modified = c.read_reply();
    Reply whole = c.read_reply();
    Reply part = c.read_reply();
    Reply whole_again = c.read_reply();
    EXPECT_EQ(not_modified.status, 304);
    EXPECT_EQ(not_modified.header("ETag"), tag);
    // A 304 carries the validator but no description of a body. The next reply must have its type
    // back.
    EXPECT_EQ(not_modified.header("Content-Type"), "");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "console.log(1)");
    EXPECT_EQ(whole.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(part.status, 206);
    // Both ends of a range are included: bytes 0 to 6 are the seven letters of "console".
    EXPECT_EQ(part.body, "console");
    EXPECT_EQ(whole_again.status, 200);
    EXPECT_EQ(whole_again.header("Content-Range"), "");
    EXPECT_EQ(whole_again.header("Content-Length"), "14");
}

TEST_F(StaticFilesTest, FieldsAHandlerSetsAfterServingReplaceTheFilesOwn) {
    http::Router router;
    router.prefix("/typed/", [this](http::Request& req, http::Response& res) {
        // Cuts off "/typed", six characters, and leaves "/app.js" to be looked up below root_.
        // serve comes first because it sets fields of its own, which the two calls after it
        // replace.
        files_.serve(req, res, root_, req.path.substr(6));
        res.headers.set("Content-Type", "text/x-special");
        res.headers.set("Cache-Control", "no-store");
    }, http::Run::Inline);
    ServerThread server(router);
    for (int i = 0; i < 2; ++i) {  // a miss, then a hit of the file cache
        Reply r = Client(server.port()).get("/typed/app.js");
        ASSERT_EQ(r.status, 200) << r.error;
        // headers_named returns every field of that name. Comparing the whole list also catches
        // the file's own value being sent next to the handler's.
        EXPECT_EQ(r.headers_named("Content-Type"), std::vector<std::string>{"text/x-special"});
        EXPECT_EQ(r.headers_named("Cache-Control"), std::vector<std::string>{"no-store"});
        EXPECT_FALSE(r.header("ETag").empty());
        EXPECT_EQ(r.body, "console.log(1)");
    }
}

// The long lifetime is given only when the query's v equals the fingerprint of the file's present
// contents. Anything else gets "no-cache", so that a stale or mistaken address cannot pin the
// wrong contents in a browser for a year.
TEST_F(StaticFilesTest, AnAddressWithTheContentsFingerprintIsCachedForAYear) {
    const std::string css(4000, 'a');  // large enough to be sent compressed as well
    dir_.write("assets/big.css", css);
    // Taken from the plain text. The same value must also work for the br and gzip answers,
    // although their bytes differ.
    const std::string print = http::fingerprint(css);
    const std::string year = "public, max-age=31536000, immutable";
    struct Case {
        std::string target;
        // Sent as Accept-Encoding and expected back as Content-Encoding; empty means the file goes
        // out uncompressed.
        const char* coding;
        std::string cache_control;
    } cases[] = {
        {"/assets/big.css", "", "no-cache"},
        {"/assets/big.css?v=" + print, "", year},
        {"/assets/big.css?x=1&v=" + print, "br", year},
        {"/assets/big.css?v=" + print, "gzip", year},
        {"/assets/big.css?v=" + print.substr(1), "", "no-cache"},
        {"/assets/big.css?v=" + print + "0", "gzip", "no-cache"},
        {"/assets/big.css?w=" + print, "br", "no-cache"},
        {"/assets/app.js?v=" + print, "", "no-cache"},  // another file's fingerprint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.coding);
        Reply r = client().get(c.target, {{"Accept-Encoding", c.coding}});
        ASSERT_EQ(r.status, 200) << r.error;
        EXPECT_EQ(r.header("Content-Encoding"), c.coding);
        EXPECT_EQ(r.headers_named("Cache-Control"), std::vector<std::string>{c.cache_control});
        // A revalidation answers with the same lifetime.
        Reply again = client().get(c.target, {{"Accept-Encoding", c.coding}, {"If-None-Match", r.header("ETag")}});
        EXPECT_EQ(again.status, 304);
        EXPECT_EQ(again.headers_named("Cache-Control"), std::vector<std::string>{c.cache_control});
    }
    // The file changes: the old fingerprint no longer earns the year.
    dir_.write("assets/big.css", css + "b");
    EXPECT_EQ(client().get("/assets/big.css?v=" + print).header("Cache-Control"), "no-cache");
}

// The file has ten bytes, numbered 0 to 9. "-3" means the last three, so 7 to 9; "8-100" is cut to
// 8-9; "10-" starts past the end and gives 416 with the size alone. A list of ranges or an unknown
// unit is ignored and the whole file is sent.
TEST_F(StaticFilesTest, ServesSingleByteRanges) {
    struct Case {
        const char* range;
        int status;
        const char* body;
        const char* content_range;
    } cases[] = {
        {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, "invalid range: failed to overlap\n", "bytes */10"},
        {"bytes=0-1,4-5", 200, "0123456789", ""},
        {"items=0-1", 200, "0123456789", ""},
    };
    for (const auto& c : cases) {
        Reply r = client().get("/assets/digits.bin", {{"Range", c.range}});
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.body, c.body) << c.range;
        EXPECT_EQ(r.header("Content-Range"), c.content_range) << c.range;
    }
    Reply first = client().get("/assets/digits.bin");
    // If-Range guards a resumed download: the part is sent only if the tag still fits. With
    // another tag the client holds pieces of a different file, so it gets everything with 200.
    Reply stale = client().get("/assets/digits.bin", {{"Range", "bytes=0-1"}, {"If-Range", "\"old\""}});
    EXPECT_EQ(stale.status, 200);
    Reply fresh = client().get("/assets/digits.bin", {{"Range", "bytes=0-1"}, {"If-Range", first.header("ETag")}});
    EXPECT_EQ(fresh.status, 206);
}

TEST_F(StaticFilesTest, HeadSendsTheHeadOnly) {
    Reply r = client().request("HEAD", "/assets/digits.bin");
    EXPECT_EQ(r.status, 200);
    // The length is the one a GET would announce, although no body follows.
    EXPECT_EQ(r.header("Content-Length"), "10");
    EXPECT_EQ(r.body, "");
}

TEST_F(StaticFilesTest, MissingFileIs404WithTheFileServersText) {
    Reply r = client().get("/assets/nothing.css");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "404 page not found\n");
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
}

// The locations are relative and resolve against the requested address: "css/" from /assets/css
// gives /assets/css/, "../site.css" from /assets/css/site.css/ gives /assets/css/site.css, and
// "./" from the index file gives its folder.
TEST_F(StaticFilesTest, RedirectsFoldersAndFilesToTheirCanonicalForm) {
    struct Case {
        const char* target;
        const char* location;
    } cases[] = {
        {"/assets/css", "css/"},
        {"/assets/css/site.css/", "../site.css"},
        {"/assets/docs/index.html", "./"},
        {"/assets/docs/index.html?x=1", "./?x=1"},
    };
    for (const auto& c : cases) {
        Reply r = client().get(c.target);
        EXPECT_EQ(r.status, 301) << c.target;
        EXPECT_EQ(r.header("Location"), c.location) << c.target;
    }
}

// An index.html takes the place of the listing. Without one the entries come sorted by name,
// folders end in a slash, and "&" is escaped in the link as well as in the text.
TEST_F(StaticFilesTest, AnswersAFolderWithItsIndexOrAListing) {
    Reply index = client().get("/assets/docs/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<h1>docs</h1>");
    EXPECT_EQ(index.header("Content-Type"), "text/html; charset=utf-8");

    Reply listing = client().get("/assets/list/");
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(listing.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(listing.body,
              "<pre>\n<a href=\"a&amp;b.txt\">a&amp;b.txt</a>\n<a href=\"b.txt\">b.txt</a>\n"
              "<a href=\"sub/\">sub/</a>\n</pre>\n");

    Reply root = client().get("/assets/");
    EXPECT_EQ(root.status, 200);
    EXPECT_NE(root.body.find("<a href=\"css/\">css/</a>"), std::string::npos);
    EXPECT_NE(root.body.find("<a href=\"logo_brand/\">"), std::string::npos);
}

// Where the link leads decides, not that it is a link: the target outside the root gives the same
// 404 as a missing file, while the one inside is served.
TEST_F(StaticFilesTest, DoesNotFollowSymbolicLinksOutOfTheFolder) {
    fs::create_symlink(dir_.path() / "secret.txt", root_ / "leak.txt");
    fs::create_symlink(root_ / "app.js", root_ / "alias.js");
    EXPECT_EQ(client().get("/assets/leak.txt").status, 404);
    Reply inside = client().get("/assets/alias.js");
    EXPECT_EQ(inside.status, 200);
    EXPECT_EQ(inside.body, "console.log(1)");
}

TEST_F(StaticFilesTest, ServesAChangedFileOnTheNextRequest) {
    // The first request gives the file cache its chance to keep the old contents. Without it the
    // request after the change would prove nothing.
    EXPECT_EQ(client().get("/assets/app.js").body, "console.log(1)");
    dir_.write("assets/app.js", "console.log(2)");  // same size: only the time tells
    EXPECT_EQ(client().get("/assets/app.js").body, "console.log(2)");
    fs::remove(root_ / "app.js");
    // A removed file must not live on in the cache, even though it was served just before.
    EXPECT_EQ(client().get("/assets/app.js").status, 404);
}

TEST_F(StaticFilesTest, StreamsFilesTooLargeToKeepInMemory) {
    std::string big(5 * 1024 * 1024 + 123, '\0');
    // The pattern repeats every 26 bytes, which does not divide the usual power-of-two block
    // sizes, so a block that is lost, repeated or out of place changes the result.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    dir_.write("assets/big.bin", big);
    Reply r = client().get("/assets/big.bin");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body.size(), big.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print five megabytes of text.
    EXPECT_TRUE(r.body == big);
    // 5242880 is 5 * 1024 * 1024, so this range is the last 123 bytes and tests a seek deep into a
    // streamed file.
    Reply part = client().get("/assets/big.bin", {{"Range", "bytes=5242880-"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, big.substr(5242880));
}

// The text after the last dot of the file name decides, so ".svg.png" is a PNG. A dot in a folder
// name does not count: "dir.d/file" has no extension and gives an empty type.
TEST(ContentType, ByExtensionCaseInsensitively) {
    EXPECT_EQ(http::content_type_for("a.PNG"), "image/png");
    EXPECT_EQ(http::content_type_for("x/y.woff2"), "font/woff2");
    EXPECT_EQ(http::content_type_for("Yadea_Logo.svg.png"), "image/png");
    EXPECT_EQ(http::content_type_for("dir.d/file"), "");
    EXPECT_EQ(http::content_type_for("tailg_logo-removebg-preview.webp"), "image/webp");
}

}  // namespace
