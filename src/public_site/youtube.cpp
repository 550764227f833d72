// Reading the video id out of a review's YouTube link, and the review's preview picture.
#include "public_site/youtube.hpp"

namespace public_site {
namespace {

// The piece after the first occurrence of marker, up to the next occurrence of the
// marker, then up to the first stop character.
std::string piece_after(std::string_view link, std::string_view marker, char stop) {
    auto at = link.find(marker);
    std::string_view rest = link.substr(at + marker.size());
    rest = rest.substr(0, rest.find(marker));
    return std::string(rest.substr(0, rest.find(stop)));
}

}  // namespace

std::string extract_youtube_id(std::string_view link) {
    static constexpr std::string_view kWatch = "v=";
    static constexpr std::string_view kShort = "youtu.be/";
    static constexpr std::string_view kEmbed = "youtube.com/embed/";
    if (link.find(kWatch) != std::string_view::npos) return piece_after(link, kWatch, '&');
    if (link.find(kShort) != std::string_view::npos) return piece_after(link, kShort, '?');
    if (link.find(kEmbed) != std::string_view::npos) return piece_after(link, kEmbed, '?');
    return {};
}

std::string review_picture(std::string_view video_id) {
    if (video_id.empty()) return "images/page4.jpg";
    return "https://img.youtube.com/vi/" + std::string(video_id) + "/maxresdefault.jpg";
}

}  // namespace public_site
