#include "pictures/decode_memory.hpp"

#include <cstring>

namespace pictures::detail {

namespace {

// Bytes per pixel, measured (peak resident memory of one decode) and rounded up:
// a streaming decoder's buffers of rows (about 25 MiB for 100 Mpx),
constexpr double kStreamingPerPixel = 0.25;
// libheif's decoded planes and the copies made of them (8 to 9.5 per pixel measured),
constexpr double kHeifPerPixel = 9;
// GIF's canvas and frame (5.5 measured),
constexpr double kGifPerPixel = 6;
// libwebp's whole picture as 32-bit pixels (3.1 to 3.5 measured),
constexpr double kWholeWebpPerPixel = 4;
// and the widest variant held in memory with the WebP encoder's work on it (14.4 measured
// for a variant of 1440 × 16000).
constexpr double kVariantPerPixel = 16;

// A JPEG's DCT coefficients are two bytes per sample. libvips tells only whether chroma
// is subsampled, not how far: the figure is for 4:2:2 (2 samples per pixel of a colour
// picture), which covers the common 4:2:0 (1.5).
constexpr double kCoefficientBytes = 2;

int int_field(VipsImage* header, const char* name) {
    int value = 0;
    if (vips_image_get_typeof(header, name) != 0) vips_image_get_int(header, name, &value);
    return value;
}

bool jpeg_subsampled(VipsImage* header) {
    const char* subsample = nullptr;
    return vips_image_get_typeof(header, "jpeg-chroma-subsample") != 0 &&
           vips_image_get_string(header, "jpeg-chroma-subsample", &subsample) == 0 && subsample &&
           std::strcmp(subsample, "4:2:0") == 0;
}

std::uint32_t little_endian_32(std::string_view s) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// True when libwebp streams the picture: a lossy picture ("VP8 ") without an alpha plane
// ("ALPH") or animation ("ANIM"). Chunks follow the 12-byte RIFF header, each a four-byte
// name, a four-byte little-endian length and its content, padded to an even length.
bool webp_streams(std::string_view content) {
    constexpr std::size_t kRiffHeader = 12, kChunkHeader = 8;
    std::size_t at = kRiffHeader;
    while (at + kChunkHeader <= content.size()) {
        const std::string_view name = content.substr(at, 4);
        if (name == "VP8 ") return true;
        if (name == "VP8L" || name == "ALPH" || name == "ANIM") return false;
        const std::uint64_t length = little_endian_32(content.substr(at + 4, 4));
        at += kChunkHeader + length + (length & 1);
    }
    return false;  // no picture found: counted as the costly kind
}

// What the decoder holds beside its rows, per pixel of the picture.
double whole_picture_per_pixel(VipsImage* header, std::string_view name, std::string_view content) {
    const bool interlaced = int_field(header, "interlaced") != 0;
    const double bands = header->Bands;
    if (name.find("Jpeg") != std::string_view::npos) {
        if (!interlaced) return 0;
        const double samples = jpeg_subsampled(header) ? 1 + (bands - 1) / 2 : bands;
        return kCoefficientBytes * samples;
    }
    if (name.find("Png") != std::string_view::npos) {
        return interlaced ? bands * static_cast<double>(vips_format_sizeof(header->BandFmt)) : 0;
    }
    if (name.find("Webp") != std::string_view::npos) return webp_streams(content) ? 0 : kWholeWebpPerPixel;
    if (name.find("Nsgif") != std::string_view::npos) return kGifPerPixel;
    return kHeifPerPixel;  // HEIF and AVIF, and anything else taken in the future
}

}  // namespace

std::uint64_t decode_bytes(VipsImage* header, std::string_view loader, std::string_view content, int variant_width,
                           int variant_height) {
    const double pixels = static_cast<double>(header->Xsize) * header->Ysize;
    const double variant = static_cast<double>(variant_width) * variant_height;
    return static_cast<std::uint64_t>(pixels * (kStreamingPerPixel + whole_picture_per_pixel(header, loader, content)) +
                                      variant * kVariantPerPixel);
}

}  // namespace pictures::detail
