/*
 * Tests the functions that page templates call by running small templates through tmpl::Set and
 * comparing the page or the error. render binds the functions to a site folder, parses and
 * executes once; the tests of pictures and assets fill a TempDir and pass it as that folder. The
 * watch test parses by itself, since one parsed set has to serve several views there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "http/static_files.hpp"
#include "pictures/variants.hpp"
#include "rendering/renderer.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"
#include "templates/set.hpp"

namespace {

struct Rendered {
    std::string page;
    std::string error;
};

// Errors of parsing and of execution come back in the same field, so a test of a refusal need not
// know at which stage it happens. The default folder serves templates that read no files.
Rendered render(const std::string& text, const tmpl::Value& data = {}, const std::filesystem::path& site = ".") {
    const http::StaticFiles files;
    auto parsed = tmpl::Set::parse({{"page.html", text}}, rendering::page_functions(files, site));
    if (!parsed.ok()) return {"", parsed.error};
    Rendered r;
    r.error = parsed.set->execute(r.page, data).error;
    return r;
}

}  // namespace

TEST(PageFunctions, AddSumsTwoIntegers) {
    EXPECT_EQ(render("{{add 2 3}}").page, "5");
    EXPECT_EQ(render("{{add -7 3}}").page, "-4");
    // range counts from 0, so adding 1 numbers the entries from 1.
    EXPECT_EQ(render("{{range $i, $e := .}}{{add $i 1}}.{{$e}} {{end}}", tmpl::to_value(std::vector<std::string>{"a", "b"}))
                  .page,
              "1.a 2.b ");
}

TEST(PageFunctions, AddRefusesWhatIsNotTwoIntegers) {
    EXPECT_NE(render("{{add 1.5 2}}").error.find("error calling add"), std::string::npos);
    EXPECT_NE(render("{{add \"1\" 2}}").error.find("error calling add"), std::string::npos);
    EXPECT_NE(render("{{add 1}}").error.find("error calling add"), std::string::npos);
    // The largest 64-bit integer plus 1 has no 64-bit result; it must be an error, not a wrapped
    // negative number.
    auto max = tmpl::to_value(std::numeric_limits<std::int64_t>::max());
    EXPECT_NE(render("{{add . 1}}", max).error.find("integer overflow"), std::string::npos);
}

TEST(PageFunctions, FormatNumberWritesMoneyFromDecimalsAndIntegers) {
    EXPECT_EQ(render("{{formatNumber 20000}}").page, "20,000.00");
    EXPECT_EQ(render("{{formatNumber .}}", tmpl::to_value(1234567.891)).page, "1,234,567.89");
    // A pipe passes its value as the last argument, so this is the same call as formatNumber with
    // the value written after it.
    EXPECT_EQ(render("{{. | formatNumber}}", tmpl::to_value(999.999)).page, "1000.00");
    // A string is refused even when it holds digits; nothing is converted from text.
    EXPECT_NE(render("{{formatNumber \"12\"}}").error.find("error calling formatNumber"), std::string::npos);
}

TEST(PageFunctions, PictureGivesTheSizeAndTheVariantsForThePage) {
    testing_support::TempDir site;
    // The space and the "#" need escaping in an address: a bare "#" would start the fragment and
    // cut off the rest of the file name.
    const auto file = site.write("images/news/a #1.png", testing_support::test_png("a", 1000, 500));
    ASSERT_EQ(pictures::write_variants(file, pictures::derive(testing_support::read_file(file))), "");
    // Index 0 counts as false in `if`, so the comma stands before every entry except the first.
    // Name is the bare file name, so the template puts the folder before it.
    const std::string page =
        R"({{$p := picture (print "images/news/" .)}}<img src="/images/news/{{.}}" width="{{$p.Width}}" height="{{$p.Height}}")"
        R"( srcset="{{range $i, $v := $p.Variants}}{{if $i}}, {{end}}/images/news/{{$v.Name}} {{$v.Width}}w{{end}}">)";
    EXPECT_EQ(render(page, tmpl::to_value(std::string("a #1.png")), site.path()).page,
              R"(<img src="/images/news/a%20%231.png" width="1000" height="500" srcset="/images/news/a%20%231.png.480w.webp 480w, )"
              R"(/images/news/a%20%231.png.960w.webp 960w, /images/news/a%20%231.png.1000w.webp 1000w">)");
    // A picture that is missing: no size and no variants, so the page shows it as before.
    EXPECT_EQ(render(page, tmpl::to_value(std::string("gone.png")), site.path()).page,
              R"(<img src="/images/news/gone.png" width="0" height="0" srcset="">)");
}

TEST(PageFunctions, VideoPictureIsTheThumbnailsCopyOrTheSitePicture) {
    testing_support::TempDir site;
    // The content is PNG under a .jpg name. derive is given the content alone, so the extension
    // plays no part in decoding.
    const auto own = site.write("images/page4.jpg", testing_support::test_png("site", 800, 450));
    ASSERT_EQ(pictures::write_variants(own, pictures::derive(testing_support::read_file(own))), "");
    // The copy is looked up as images/video-<id>.jpg. It differs in size from the site's picture,
    // so width and height also tell which of the two was chosen.
    const auto copy = site.write("images/video-dQw4w9WgXcQ.jpg", testing_support::test_png("copy", 1280, 720));
    ASSERT_EQ(pictures::write_variants(copy, pictures::derive(testing_support::read_file(copy))), "");
    const std::string page =
        R"({{$p := video_picture .}}<img src="{{$p.Src}}" width="{{$p.Width}}" height="{{$p.Height}}")"
        R"( srcset="{{range $i, $v := $p.Variants}}{{if $i}}, {{end}}/images/{{$v.Name}} {{$v.Width}}w{{end}}">)";
    EXPECT_EQ(render(page, tmpl::to_value(std::string("dQw4w9WgXcQ")), site.path()).page,
              R"(<img src="/images/video-dQw4w9WgXcQ.jpg" width="1280" height="720" srcset="/images/video-dQw4w9WgXcQ.jpg.480w.webp 480w, )"
              R"(/images/video-dQw4w9WgXcQ.jpg.960w.webp 960w, /images/video-dQw4w9WgXcQ.jpg.1280w.webp 1280w">)");
    // At 800 pixels wide the site's picture has variants of 480 and 800, and they come with it
    // when it stands in for a thumbnail.
    const std::string site_picture =
        R"(<img src="/images/page4.jpg" width="800" height="450" srcset="/images/page4.jpg.480w.webp 480w, /images/page4.jpg.800w.webp 800w">)";
    // No copy yet, no video, or something that is no video id: the site's own picture.
    for (std::string id : {"aaaaaaaaaaa", "", "../page4.jpg", "dQw4w9WgXcQ/../../page4"}) {
        // The last id begins with one whose copy exists, so checking just the start of an id would
        // not be enough to reject it.
        EXPECT_EQ(render(page, tmpl::to_value(id), site.path()).page, site_picture) << id;
    }
}

TEST(PageFunctions, AssetAddsTheFilesFingerprintToItsAddress) {
    testing_support::TempDir site;
    // The fingerprint expected below is the first 16 hex digits of the SHA-256 of "abc", so it
    // depends on the content and not on the file's time.
    site.write("assets/css/site.css", "abc");
    const std::string page = R"(<link href="{{asset "/assets/css/site.css"}}"><script src="{{asset .}}"></script>)";
    // A missing file, or an address that leaves the site, keeps its address as it is.
    EXPECT_EQ(render(page, tmpl::to_value(std::string("/assets/missing.js")), site.path()).page,
              R"(<link href="/assets/css/site.css?v=ba7816bf8f01cfea"><script src="/assets/missing.js"></script>)");
    EXPECT_EQ(render(page, tmpl::to_value(std::string("/../x.js")), site.path()).page,
              R"(<link href="/assets/css/site.css?v=ba7816bf8f01cfea"><script src="/../x.js"></script>)");
}

// With a watch the fingerprints are kept between views, until a refresh finds a change.
TEST(PageFunctions, AssetWithAWatchNamesTheNewContentAfterAChange) {
    testing_support::TempDir site;
    site.write("assets/css/site.css", "abc");
    const http::StaticFiles files;
    // The watch is shared: the page functions hold it to know when a kept fingerprint is out of
    // date, and the test holds it to call refresh.
    auto watch = std::make_shared<http::FolderWatch>();
    auto parsed = tmpl::Set::parse({{"page.html", R"({{asset "/assets/css/site.css"}} {{asset "/assets/js/later.js"}})"}},
                                   rendering::page_functions(files, site.path(), watch));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // Each view refreshes before it executes, because a change on disk is noticed in refresh. The
    // set is parsed once, so what the functions keep lasts from one view to the next.
    const auto view = [&] {
        watch->refresh();
        std::string out;
        EXPECT_TRUE(parsed.set->execute(out, {}).ok());
        return out;
    };
    EXPECT_EQ(view(), "/assets/css/site.css?v=ba7816bf8f01cfea /assets/js/later.js");
    // Nothing changed in between, so the second view must give the same addresses, and the file
    // still missing stays without a fingerprint.
    EXPECT_EQ(view(), "/assets/css/site.css?v=ba7816bf8f01cfea /assets/js/later.js");
    // With the size unchanged, a comparison of sizes would miss this edit and leave the old
    // fingerprint in the address.
    site.write("assets/css/site.css", "abd");  // the same size
    site.write("assets/js/later.js", "abc");   // a folder that did not exist
    EXPECT_EQ(view(), "/assets/css/site.css?v=a52d159f262b2c6d /assets/js/later.js?v=ba7816bf8f01cfea");
}

TEST(PageFunctions, TemplateFilesArePageFileThenTheNineSharedOnes) {
    auto files = rendering::template_files("backend_setting/main_news.html");
    // ASSERT stops the test here if the count is wrong, as files[9] would otherwise read past the
    // end.
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files[0], "backend_setting/main_news.html");
    EXPECT_EQ(files[1], "templates/navbar.html");
    EXPECT_EQ(files[3], "templates/head_links.html");
    EXPECT_EQ(files[9], "backend_setting/templates/datatable_code.html");
}
