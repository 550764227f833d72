// YouTube links of product reviews: the video id and the preview picture.
#pragma once

#include <string>
#include <string_view>

namespace public_site {

// The video id of a watch, short or embed link; empty for anything else. The first
// marker found decides: "v=" (id up to "&"), then "youtu.be/" and "youtube.com/embed/"
// (id up to "?").
std::string extract_youtube_id(std::string_view link);

// The preview picture of a review: YouTube's large thumbnail of the video, or the site's
// own picture when the link has no video id.
std::string review_picture(std::string_view video_id);

}  // namespace public_site
