/*
 * Shows that a video id is cut from a link by searching its text for markers, and which picture
 * address an id leads to.
 */
#include <gtest/gtest.h>

#include "public_site/youtube.hpp"

using public_site::extract_youtube_id;

TEST(ExtractYoutubeID, FirstMarkerDecides) {
    // The host is not checked: "nav=menu" contains "v=", so it yields "menu". A repeated marker
    // ends the id, which is why the doubled youtu.be link gives "one/".
    struct Case {
        const char* link;
        const char* id;
    } cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?feature=x&v=", ""},
        {"https://youtu.be/abc123?si=xyz", "abc123"},
        {"https://youtu.be/abc123", "abc123"},
        {"https://www.youtube.com/embed/XYZ789?autoplay=1", "XYZ789"},
        {"https://example.com/page?nav=menu&x=1", "menu"},
        {"https://example.com/video.mp4", ""},
        {"https://www.youtube.com/watch?v=aaa&v=bbb", "aaa"},
        {"https://youtu.be/one/youtu.be/two", "one/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(extract_youtube_id(c.link), c.id) << c.link;
}

TEST(ReviewPicture, ThumbnailOrTheSitePicture) {
    EXPECT_EQ(public_site::review_picture("abc"), "https://img.youtube.com/vi/abc/maxresdefault.jpg");
    EXPECT_EQ(public_site::review_picture(""), "images/page4.jpg");
}
