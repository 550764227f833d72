// A small lossless WebP (VP8L) encoder: no transforms and no back-references, every
// channel written with a flat 8-bit prefix code (or no bits at all when it never changes).
// The files are larger than a real encoder's but valid for every WebP decoder.
#pragma once

#include "image.hpp"

#include <string>

namespace demo_pictures {

// The WebP file (RIFF container with one VP8L chunk) of the image. Width and height must
// be 1 to 16384.
std::string encode_webp_lossless(const Image& image);

}  // namespace demo_pictures
