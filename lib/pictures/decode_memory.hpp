// How much memory decoding a picture and making its variants takes, told from its header
// before anything is decoded, so that a picture whose decoding would take too much is
// refused and pictures decoded side by side stay within one budget (variants.cpp).
//
// Most decoders stream: the picture shrinks while it is read (JPEG by its DCT scaling),
// a few rows at a time. Some must hold the whole picture first: a progressive JPEG keeps
// every DCT coefficient (two bytes per sample) until its last scan, an interlaced PNG its
// every pixel, GIF its canvas, libheif (HEIF, AVIF) the picture in several forms, libwebp
// a lossless, transparent or animated picture. A 587 KB progressive JPEG of 10,000 ×
// 10,000 pixels takes 320 MiB that way; the same picture as a baseline JPEG 36 MiB.
// Then the widest variant is held whole while it and the narrower ones are encoded.
#pragma once

#include <vips/vips.h>

#include <cstdint>
#include <string_view>

namespace pictures::detail {

// The bytes a picture takes to decode and to encode its widest variant, `variant_width` ×
// `variant_height` pixels: an estimate with a margin, from what libvips 8.14 was measured
// to take. `header` is the picture's header, read from `content` by `loader` (the loader
// class libvips found for it).
std::uint64_t decode_bytes(VipsImage* header, std::string_view loader, std::string_view content, int variant_width,
                           int variant_height);

}  // namespace pictures::detail
