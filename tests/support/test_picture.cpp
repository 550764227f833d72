/*
 * Makes valid image files in memory and returns their bytes as strings. One path paints a
 * gradient, encodes it with the project's own PNG encoder and splices a text chunk into the
 * result; the other has libvips build and encode a black image. Failures in libvips are thrown as
 * std::runtime_error.
 */
#include "test_picture.hpp"

#include <vips/vips.h>
#include <zlib.h>

#include <mutex>
#include <stdexcept>

#include "pictures/image.hpp"
#include "pictures/png.hpp"

namespace testing_support {

namespace {

// PNG stores its integers with the most significant byte first.
void put_be32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

std::string test_png(std::string_view tag, int width, int height) {
    demo_pictures::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = 200;
            p[1] = static_cast<std::uint8_t>(x * 255 / width);
            p[2] = static_cast<std::uint8_t>(y * 255 / height);
            p[3] = 255;
        }
    }
    std::string png = demo_pictures::encode_png(image);
    // A tEXt chunk ("Comment", then the tag) just before the closing IEND chunk (12 bytes).
    std::string body = "tEXtComment";
    body += '\0';
    body += tag;
    std::string chunk;
    // The length leaves out the four type letters, while the CRC below covers them: tag "ab" makes
    // a body of 14 bytes and a length of 10.
    put_be32(chunk, static_cast<std::uint32_t>(body.size() - 4));
    chunk += body;
    put_be32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    png.insert(png.size() - 12, chunk);
    return png;
}

std::string black_picture(int width, int height, const std::string& suffix) {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("tarvo-test") != 0) throw std::runtime_error("libvips cannot start");
        vips_cache_set_max(0);  // as the server runs it: nothing made here stays held
    });
    VipsImage* black = nullptr;
    VipsImage* colour = nullptr;
    void* buffer = nullptr;
    std::size_t length = 0;
    const bool made = vips_black(&black, width, height, "bands", 3, nullptr) == 0 &&
                      vips_copy(black, &colour, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
                      vips_image_write_to_buffer(colour, suffix.c_str(), &buffer, &length, nullptr) == 0;
    // Released on success and failure alike; either pointer is still null if its step was not
    // reached.
    if (colour) g_object_unref(colour);
    if (black) g_object_unref(black);
    if (!made) {
        // Copied before the clear, which empties libvips' buffer.
        const std::string error = vips_error_buffer();
        vips_error_clear();
        throw std::runtime_error("cannot make a " + suffix + " picture: " + error);
    }
    std::string picture(static_cast<const char*>(buffer), length);
    // libvips allocated the buffer with GLib, so g_free releases it once the string has its copy.
    g_free(buffer);
    return picture;
}

}  // namespace testing_support
