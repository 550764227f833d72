/*
 * Checks that a thumbnail path is built just for ids of 11 letters, digits, hyphens or
 * underscores, and is empty for anything else.
 */
#include <gtest/gtest.h>

#include "pictures/video_thumbnails.hpp"

namespace {

TEST(VideoThumbnailPath, OnlyAVideoIdNamesACopy) {
    struct Case {
        std::string_view id;
        std::string_view path;
    };
    const Case cases[] = {
        {"dQw4w9WgXcQ", "images/video-dQw4w9WgXcQ.jpg"},
        {"a-b_c-d_e-f", "images/video-a-b_c-d_e-f.jpg"},
        {"", ""},
        {"dQw4w9WgXc", ""},     // one short
        {"dQw4w9WgXcQQ", ""},   // one long
        {"../../etc/x", ""},    // a path
        {"dQw4w9WgX.Q", ""},
        {"dQw4w9WgX Q", ""},
        {"dQw4w9WgX%2", ""},
        {"dQw4w9WgXc\xc3", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pictures::video_thumbnail_path(c.id), c.path) << c.id;
        // Both functions must agree: an id is valid exactly when it has a path.
        EXPECT_EQ(pictures::is_video_id(c.id), !c.path.empty()) << c.id;
    }
}

}  // namespace
