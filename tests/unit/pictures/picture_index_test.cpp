/*
 * Checks what PictureIndex reports for a path within a site folder: the picture's size and the
 * widths of its usable variants. The fixture writes one picture with its variants into a temporary
 * site; a test changes files first and then builds its index.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "pictures/picture_index.hpp"
#include "pictures/variants.hpp"
#include "temp_dir.hpp"
#include "test_picture.hpp"

namespace {

using testing_support::TempDir;
using testing_support::test_png;
namespace fs = std::filesystem;

class PictureIndexTest : public ::testing::Test {
protected:
    // images/news/a b.png, 1600 × 900, with its variants.
    void SetUp() override {
        // 1600 pixels is wider than the largest standard variant, so 480, 960 and 1440 are all
        // made.
        picture_ = site_.write("images/news/a b.png", test_png("a", 1600, 900));
        ASSERT_EQ(pictures::write_variants(picture_, pictures::derive(read())), "");
    }
    std::string read() const { return testing_support::read_file(picture_); }
    TempDir site_;
    fs::path picture_;
};

TEST_F(PictureIndexTest, KnowsTheSizeAndTheVariants) {
    pictures::PictureIndex index(site_.path());
    const pictures::Shown shown = index.find("images/news/a b.png");
    EXPECT_EQ(shown.width, 1600);
    EXPECT_EQ(shown.height, 900);
    EXPECT_EQ(shown.variants, (std::vector<int>{480, 960, 1440}));
}

TEST_F(PictureIndexTest, AVariantOlderThanThePictureIsNotOffered) {
    const auto now = fs::last_write_time(picture_);
    // One variant is made an hour too old and another is removed, which leaves 480 as the only
    // width to offer.
    fs::last_write_time(site_.path() / "images/news/a b.png.960w.webp", now - std::chrono::hours(1));
    fs::remove(site_.path() / "images/news/a b.png.1440w.webp");
    pictures::PictureIndex index(site_.path());
    EXPECT_EQ(index.find("images/news/a b.png").variants, std::vector<int>{480});
}

TEST_F(PictureIndexTest, NothingIsKnownOfWhatIsNoPictureOrLeavesTheSite) {
    site_.write("images/news/notes.png", "not a picture");
    // A real picture, so a width of 0 must come from the path leaving the site and not from a
    // missing or unreadable file.
    site_.write("../outside.png", test_png("outside"));
    pictures::PictureIndex index(site_.path());
    for (const char* path : {"images/news/missing.png", "images/news/notes.png", "images/news", "../outside.png",
                             "images/../../outside.png", "/etc/passwd", ""}) {
        const pictures::Shown shown = index.find(path);
        EXPECT_EQ(shown.width, 0) << path;
        EXPECT_TRUE(shown.variants.empty()) << path;
    }
}

}  // namespace
