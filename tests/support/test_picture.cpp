/*
 * Encodes a colour gradient as a PNG and splices in a text chunk with the tag, so pictures of
 * equal dimensions differ only there.
 */
#include "test_picture.hpp"

#include <zlib.h>

#include "pictures/image.hpp"
#include "pictures/png.hpp"

namespace testing_support {

namespace {

// Most significant byte first, the order PNG uses: 258 becomes 00 00 01 02.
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
    // The length leaves out the four type bytes, while the CRC below covers them: tag "ab" makes a
    // body of 14 and a length of 10.
    put_be32(chunk, static_cast<std::uint32_t>(body.size() - 4));
    chunk += body;
    put_be32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    png.insert(png.size() - 12, chunk);
    return png;
}

}  // namespace testing_support
