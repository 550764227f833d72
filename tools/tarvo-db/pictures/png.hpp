// A small PNG encoder: 8-bit RGB or RGBA, one IDAT, rows filtered by the usual heuristic.
#pragma once

#include "image.hpp"

#include <string>

namespace demo_pictures {

// The PNG file of the image: RGB when every pixel is opaque, otherwise RGBA.
std::string encode_png(const Image& image);

}  // namespace demo_pictures
