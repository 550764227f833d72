/*
 * Follows a picture from its bytes to the files beside it. derive turns content into WebP variants
 * in memory, write_variants stores them next to the original, and make_missing_variants and
 * current_variants judge by names and file times which originals still lack theirs. The tests that
 * write files each make a TempDir of their own, so none sees another's files. derive is also fed
 * its own output, to show that a variant is itself a picture that decodes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "pictures/variants.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::test_png;
namespace fs = std::filesystem;

TEST(Variants, WidthsFollowThePicture) {
    // The steps are 480, 960 and 1440. A picture narrower than 1440 gets the steps below its width
    // and then its own width, so 1000 gives 480, 960, 1000 and nothing is enlarged.
    EXPECT_EQ(pictures::variant_widths(3000), (std::vector<int>{480, 960, 1440}));
    EXPECT_EQ(pictures::variant_widths(1440), (std::vector<int>{480, 960, 1440}));
    EXPECT_EQ(pictures::variant_widths(1000), (std::vector<int>{480, 960, 1000}));
    EXPECT_EQ(pictures::variant_widths(300), (std::vector<int>{300}));
    EXPECT_EQ(pictures::variant_widths(0), (std::vector<int>{}));
    // The width is added after the whole file name, extension included, so pictures that differ
    // just in extension keep separate variants.
    EXPECT_EQ(pictures::variant_name("a b.png", 480), "a b.png.480w.webp");
    // A variant name needs an original's name, a dot, digits and a closing "w.webp". The digits
    // need not be one of the usual steps, as "x.1w.webp" shows, while "480w.webp" fails for having
    // no original's name before it.
    for (const char* name : {"a b.png.480w.webp", "x.1w.webp"}) EXPECT_TRUE(pictures::is_variant_name(name)) << name;
    for (const char* name : {"a.webp", "a.png.w.webp", "480w.webp", "a.png.480x.webp", "a.png.480w.webp.png"}) {
        EXPECT_FALSE(pictures::is_variant_name(name)) << name;
    }
}

TEST(Variants, ARealPictureGetsWebpVariantsOfEachWidth) {
    const pictures::Derived d = pictures::derive(test_png("wide", 1600, 900));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.width, 1600);
    EXPECT_EQ(d.height, 900);
    ASSERT_EQ(d.variants.size(), 3u);
    for (std::size_t i = 0; i < d.variants.size(); ++i) {
        const pictures::Variant& v = d.variants[i];
        // A WebP file is a RIFF container: "RIFF", four bytes of length, then "WEBP" at offset 8.
        EXPECT_EQ(v.webp.substr(0, 4), "RIFF");
        EXPECT_EQ(v.webp.substr(8, 4), "WEBP");
        // The variant decodes again, at its width and the picture's proportions.
        const pictures::Derived again = pictures::derive(v.webp);
        ASSERT_TRUE(again.ok()) << again.error;
        EXPECT_EQ(again.width, v.width);
        // The heights divide evenly (270, 540 and 810 for 480, 960 and 1440), so no rounding
        // tolerance is needed.
        EXPECT_EQ(again.height, v.width * 900 / 1600);
    }
}

TEST(Variants, ContentThatIsNoPictureWeTakeIsRefused) {
    const std::string png = test_png("cut", 64, 64);
    struct Case {
        const char* what;
        std::string content;
    };
    // The 33 bytes of the header-only case are the 8-byte signature and the 25-byte IHDR chunk.
    // The size can be read from them but there are no pixels, so a readable header must not be
    // enough for ok().
    const Case cases[] = {
        {"text", "hello, not a picture"},
        {"empty", ""},
        {"a PNG cut in the middle", png.substr(0, png.size() / 2)},
        {"a PNG header and nothing else", png.substr(0, 33)},
        {"PPM: a decoder not meant for outside content", "P3\n1 1\n255\n0 0 0\n"},
        {"SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)"},
    };
    for (const Case& c : cases) {
        const pictures::Derived d = pictures::derive(c.content);
        EXPECT_FALSE(d.ok()) << c.what;
        EXPECT_TRUE(d.variants.empty()) << c.what;
    }
}

TEST(Variants, WritingReplacesTheVariantsOfAnEarlierPicture) {
    TempDir dir;
    const fs::path original = dir.path() / "promo 1.png";
    // write_variants returns an empty string on success and the error's text otherwise. At 1500
    // pixels the picture is wide enough for all three steps.
    ASSERT_EQ(pictures::write_variants(original, pictures::derive(test_png("big", 1500, 100))), "");
    for (const char* name : {"promo 1.png.480w.webp", "promo 1.png.960w.webp", "promo 1.png.1440w.webp"}) {
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    }
    // A narrower picture under the same name: its own variants, none of the wider ones.
    const pictures::Derived narrow = pictures::derive(test_png("narrow", 600, 100));
    ASSERT_EQ(pictures::write_variants(original, narrow), "");
    // The wider picture left a file of this name too, so the bytes are compared; existence alone
    // would not show that it was replaced.
    EXPECT_EQ(read_file(dir.path() / "promo 1.png.480w.webp"), narrow.variants[0].webp);
    EXPECT_TRUE(fs::exists(dir.path() / "promo 1.png.600w.webp"));
    EXPECT_FALSE(fs::exists(dir.path() / "promo 1.png.960w.webp"));
    EXPECT_FALSE(fs::exists(dir.path() / "promo 1.png.1440w.webp"));
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    // The two are the 480 and 600 variants: the original was never written here, as write_variants
    // uses its path just to place and name them.
    EXPECT_EQ(files, 2u);

    EXPECT_NE(pictures::write_variants(dir.path() / "missing folder" / "a.png", narrow), "");
}

}  // namespace

namespace {

TEST(Variants, AFolderGetsTheVariantsItsPicturesLack) {
    TempDir dir;
    const fs::path old_picture = dir.write("images/old.png", test_png("old", 700, 100));
    dir.write("images/news/in a folder.png", test_png("news", 500, 100));
    dir.write("images/notes.txt", "not a picture");
    const fs::path done = dir.write("images/done.png", test_png("done", 300, 100));
    // At 300 pixels wide this picture has a single variant, written beforehand so that the run
    // finds it current.
    ASSERT_EQ(pictures::write_variants(done, pictures::derive(read_file(done))), "");

    pictures::FolderReport report = pictures::make_missing_variants(dir.path() / "images");
    // Pictures are counted, not files: old.png and the one in the subfolder get two variants each,
    // yet made is 2. The existing done.png.300w.webp lies in the same folder and enters none of
    // the counts.
    EXPECT_EQ(report.made, 2);
    EXPECT_EQ(report.current, 1);
    EXPECT_EQ(report.not_pictures, 1);
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(pictures::current_variants(old_picture, 700), (std::vector<int>{480, 700}));
    EXPECT_TRUE(fs::exists(dir.path() / "images/news/in a folder.png.500w.webp"));

    // A second run has nothing to do; a replaced picture gets new variants.
    report = pictures::make_missing_variants(dir.path() / "images");
    EXPECT_EQ(report.made, 0);
    EXPECT_EQ(report.current, 3);
    // Without the step back in time, the old variants would be so close in age to the new picture
    // that they could still pass as current.
    for (int width : {480, 700}) {  // made an hour before the picture was replaced
        fs::last_write_time(dir.path() / pictures::variant_name("images/old.png", width),
                            fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    dir.write("images/old.png", test_png("new", 1000, 100));
    report = pictures::make_missing_variants(dir.path() / "images");
    EXPECT_EQ(report.made, 1);
    EXPECT_EQ(pictures::current_variants(old_picture, 1000), (std::vector<int>{480, 960, 1000}));
}

}  // namespace

TEST(Variants, AVariantStampedATickBeforeItsPictureIsCurrentOneOlderIsNot) {
    TempDir dir;
    const fs::path picture = dir.write("a.png", test_png("a", 500, 100));
    ASSERT_EQ(pictures::write_variants(picture, pictures::derive(read_file(picture))), "");
    const fs::path variant = dir.path() / pictures::variant_name("a.png", 480);
    const auto picture_time = fs::last_write_time(picture);
    // File times of two files written in turn may come out of order by a clock tick.
    fs::last_write_time(variant, picture_time - std::chrono::milliseconds(5));
    // A variant 5 ms older than its picture still counts, so a fresh pair is not made again on
    // every run.
    EXPECT_EQ(pictures::current_variants(picture, 500), (std::vector<int>{480, 500}));
    fs::last_write_time(variant, picture_time - std::chrono::seconds(2));
    // Each variant is judged by its own time: the 480 one is now too old, while the untouched 500
    // one stays.
    EXPECT_EQ(pictures::current_variants(picture, 500), std::vector<int>{500});
}

TEST(Variants, AtMostTwoPicturesAreDecodedAtOnceAndASlotsHolderDecodesInIt) {
    const std::string picture = testing_support::test_png("slot", 64, 48);
    // `inside` counts the threads holding a slot now, and `most` keeps the highest count seen.
    std::atomic<int> inside{0}, most{0};
    std::vector<std::thread> uploads;
    for (int i = 0; i < 6; ++i) {
        uploads.emplace_back([&] {
            // The slot is taken before `inside` goes up and is still held when it goes down, so
            // the count cannot exceed the number of holders.
            pictures::DecodeSlot slot;
            const int now = ++inside;
            // A failed exchange loads the current maximum into `seen`, so the loop ends once this
            // thread's count is stored or another thread has stored one at least as high.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Within its slot, as an upload checks its picture: this must not wait for a
            // second slot (with every slot held, it would wait for ever).
            EXPECT_TRUE(pictures::derive(picture).ok());
            // Holding the slot for a while makes the threads overlap; if each finished at once,
            // the limit might never be put to the test.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --inside;
        });
    }
    for (std::thread& t : uploads) t.join();
    EXPECT_LE(most.load(), 2);
}
