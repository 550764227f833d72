// The demo's PNG and WebP encoders, checked by decoding their files here: PNG with zlib
// and the standard row filters, WebP with a small reader of lossless (VP8L) streams that
// handles prefix codes in general but no transforms, colour cache or back-references,
// which the encoder never writes. (Chromium, the browser of the e2e tests, shows both.)
#include <gtest/gtest.h>

#include "pictures/png.hpp"
#include "pictures/webp.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using demo_pictures::Color;
using demo_pictures::Image;

namespace {

// Gradients, flat areas, a noisy patch and, when asked, varying transparency.
Image sample(int w, int h, bool alpha) {
    Image image(w, h, Color{10, 20, 30, 255});
    // The fixed start value gives the same noise on every run. The unsigned multiplication wraps
    // modulo 2^32 by definition, and the upper bytes are used because the low bits of such a
    // generator repeat quickly.
    std::uint32_t noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            if (x < w / 3) {
                p[0] = static_cast<std::uint8_t>(x * 7), p[1] = static_cast<std::uint8_t>(y * 5), p[2] = 200;
            } else if (y < h / 2) {
                noise = noise * 1103515245 + 12345;
                p[0] = static_cast<std::uint8_t>(noise >> 24), p[1] = static_cast<std::uint8_t>(noise >> 16),
                p[2] = static_cast<std::uint8_t>(noise >> 8);
            }
            // The cast wraps at 256. Pixel (0, 0) gets alpha 0 while its blue is 200, so the round
            // trips also demand that colour under full transparency is kept.
            if (alpha) p[3] = static_cast<std::uint8_t>((x + y) * 9);
        }
    return image;
}

// PNG stores numbers with the highest byte first. Each char goes through uint8_t because a signed
// char such as 0x89 would otherwise spread its sign bit over the upper bytes.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
// The counterpart for RIFF, which stores the lowest byte first.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) | (std::uint32_t(std::uint8_t(s[at + 1])) << 8) |
           (std::uint32_t(std::uint8_t(s[at + 2])) << 16) | (std::uint32_t(std::uint8_t(s[at + 3])) << 24);
}

// rgba holds four bytes per pixel even when the file has no alpha, so the tests can compare it
// directly with Image::rgba.
struct Decoded {
    int width = 0, height = 0;
    bool has_alpha = false;
    std::vector<std::uint8_t> rgba;
};

Decoded decode_png(const std::string& file) {
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error("no PNG signature");
    Decoded out;
    std::string idat;
    int colour_type = -1;
    bool ended = false;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The length counts the
    // data alone, hence the step of 12 + length at the end.
    for (std::size_t at = 8; at < file.size();) {
        std::uint32_t length = be32(file, at);
        std::string type = file.substr(at + 4, 4);
        std::string data = file.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, so it starts four bytes
        // into the chunk and runs over length + 4 bytes.
        std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4));
        if (crc != be32(file, at + 8 + length)) throw std::runtime_error("bad CRC in " + type);
        if (type == "IHDR") {
            out.width = static_cast<int>(be32(data, 0)), out.height = static_cast<int>(be32(data, 4));
            if (data[8] != 8) throw std::runtime_error("not 8 bits per channel");
            colour_type = data[9];
        } else if (type == "IDAT") {
            // The IDAT chunks together hold one zlib stream, which may be split anywhere, so they
            // are joined before inflating.
            idat += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) throw std::runtime_error("no IEND");
    if (colour_type != 2 && colour_type != 6) throw std::runtime_error("unexpected colour type");
    out.has_alpha = colour_type == 6;
    const std::size_t bpp = out.has_alpha ? 4 : 3, row = out.width * bpp;
    // Every row starts with one byte that names its filter. A 37 by 23 RGB image takes (111 + 1) *
    // 23 = 2576 bytes.
    std::vector<std::uint8_t> raw((row + 1) * out.height);
    uLongf size = static_cast<uLongf>(raw.size());
    // size goes in as the room available and comes back as the bytes produced. Too much data makes
    // uncompress fail; too little is caught by comparing size.
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
        size != raw.size())
        throw std::runtime_error("IDAT does not inflate to the image");
    // The row above the first one counts as all zeros.
    std::vector<std::uint8_t> prior(row, 0), cur(row);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t filter = raw[y * (row + 1)];
        const std::uint8_t* in = &raw[y * (row + 1) + 1];
        for (std::size_t i = 0; i < row; ++i) {
            // a is the same channel of the pixel to the left, b the one above and c the one above
            // left. cur already holds restored bytes, so a row must be undone from left to right.
            int a = i >= bpp ? cur[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
            // Filter 4 picks the neighbour nearest to a + b - c, with ties going to a, then b. For
            // a = 10, b = 20, c = 15, p is 15, the distances are 5, 5 and 0, and c is taken.
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                          : (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
            if (filter > 4) throw std::runtime_error("unknown filter");
            // Filtering works modulo 256: a stored 250 with a prediction of 10 gives 4.
            cur[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
        for (int x = 0; x < out.width; ++x)
            for (std::size_t k = 0; k < 4; ++k)
                out.rgba.push_back(k < bpp ? cur[x * bpp + k] : 255);
        // The finished row becomes the one above. The old bytes left in cur do no harm, since each
        // is overwritten before it is read.
        prior.swap(cur);
    }
    return out;
}

class Bits {
public:
    explicit Bits(std::string_view data) : data_(data) {}
    // Takes bits from the low end of each byte, and the first bit read is the lowest of the
    // result. From the byte 0x2f, read(4) gives 15 and the next read(4) gives 2.
    std::uint32_t read(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            if (pos_ / 8 >= data_.size()) throw std::runtime_error("read past the end");
            v |= std::uint32_t((std::uint8_t(data_[pos_ / 8]) >> (pos_ % 8)) & 1) << i;
        }
        return v;
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// A canonical prefix code as VP8L (and deflate) define it; a code of one symbol takes no bits.
class PrefixCode {
public:
    // Takes one code length per symbol, where 0 means unused, and hands out codes by length and
    // then by symbol. Lengths {1, 2, 2} give the codes 0, 10 and 11.
    explicit PrefixCode(const std::vector<int>& lengths) {
        for (std::size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] > 0) symbols_.push_back(static_cast<int>(s));
        if (symbols_.empty()) throw std::runtime_error("empty prefix code");
        if (symbols_.size() == 1) return;
        std::map<int, int> count;
        // Unused symbols are left out, so count[0] is 0 below; counting them would shift every
        // code.
        for (int s : symbols_) ++count[lengths[s]];
        int code = 0;
        std::map<int, int> next;
        for (int len = 1; len <= 15; ++len) {
            code = (code + count[len - 1]) << 1;
            next[len] = code;
        }
        for (int s : symbols_) codes_[{lengths[s], next[lengths[s]]++}] = s;
    }
    int read(Bits& bits) const {
        if (symbols_.size() == 1) return symbols_[0];
        int code = 0;
        for (int len = 1; len <= 15; ++len) {
            // Code bits arrive highest first, so each new bit is added at the low end, unlike
            // plain numbers in Bits::read. The length is part of the key because 0 and 00 are the
            // same number.
            code = (code << 1) | static_cast<int>(bits.read(1));
            if (auto it = codes_.find({len, code}); it != codes_.end()) return it->second;
        }
        throw std::runtime_error("no such code");
    }

private:
    std::vector<int> symbols_;
    std::map<std::pair<int, int>, int> codes_;
};

PrefixCode read_code(Bits& bits, int alphabet) {
    std::vector<int> lengths(alphabet, 0);
    if (bits.read(1)) {  // simple code
        int count = static_cast<int>(bits.read(1)) + 1;
        // The inner read runs first and tells whether the symbol is stored in 8 bits or 1. A
        // second symbol takes 8 bits, and both get length 1.
        int first = static_cast<int>(bits.read(bits.read(1) ? 8 : 1));
        lengths[first] = 1;
        if (count == 2) lengths[bits.read(8)] = 1;
        return PrefixCode(lengths);
    }
    static constexpr int kOrder[19] = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<int> length_lengths(19, 0);
    // Four bits plus 4 gives 4 to 19 lengths, so the order table is never overrun; those not sent
    // stay 0.
    int sent = static_cast<int>(bits.read(4)) + 4;
    for (int i = 0; i < sent; ++i) length_lengths[kOrder[i]] = static_cast<int>(bits.read(3));
    PrefixCode length_code(length_lengths);
    int max_symbol = alphabet;
    // Limits how many length codes follow, not how many symbols they cover: a repeat uses up one,
    // however many lengths it fills.
    if (bits.read(1)) max_symbol = 2 + static_cast<int>(bits.read(2 + 2 * static_cast<int>(bits.read(3))));
    // The format starts with 8, used when a repeat comes before any nonzero length.
    int previous = 8;
    for (int s = 0; s < alphabet && max_symbol-- > 0;) {
        int v = length_code.read(bits);
        if (v < 16) {
            lengths[s++] = v;
            if (v) previous = v;
        } else {
            // 16 repeats the last nonzero length 3 to 6 times, 17 writes 3 to 10 zeros and 18
            // writes 11 to 138.
            int repeat = v == 16 ? 3 + static_cast<int>(bits.read(2)) : v == 17 ? 3 + static_cast<int>(bits.read(3))
                                                                                 : 11 + static_cast<int>(bits.read(7));
            for (int i = 0; i < repeat && s < alphabet; ++i) lengths[s++] = v == 16 ? previous : 0;
        }
    }
    return PrefixCode(lengths);
}

Decoded decode_webp(const std::string& file) {
    if (file.substr(0, 4) != "RIFF" || file.substr(8, 8) != "WEBPVP8L") throw std::runtime_error("not a VP8L WebP");
    if (le32(file, 4) != file.size() - 8) throw std::runtime_error("RIFF size does not match the file");
    std::uint32_t size = le32(file, 16);
    // Chunks are padded to an even length, and the pad byte is not counted in size.
    if (20 + size + (size & 1) != file.size()) throw std::runtime_error("chunk size does not match the file");
    Bits bits(std::string_view(file).substr(20, size));
    if (bits.read(8) != 0x2f) throw std::runtime_error("no VP8L signature");
    Decoded out;
    // Sizes are stored less one in 14 bits, so the largest is 16383 + 1 = 16384.
    out.width = static_cast<int>(bits.read(14)) + 1;
    out.height = static_cast<int>(bits.read(14)) + 1;
    out.has_alpha = bits.read(1);
    if (bits.read(3) != 0) throw std::runtime_error("unknown version");
    if (bits.read(1)) throw std::runtime_error("transforms are not expected");
    if (bits.read(1)) throw std::runtime_error("a colour cache is not expected");
    if (bits.read(1)) throw std::runtime_error("meta prefix codes are not expected");
    // The stream order is green, red, blue, alpha. Green has 280 symbols because those from 256 on
    // stand for back-reference lengths.
    PrefixCode green = read_code(bits, 280), red = read_code(bits, 256), blue = read_code(bits, 256),
               alpha = read_code(bits, 256);
    // The distance code goes unused but must still be read, or the pixels would start at the wrong
    // bit.
    read_code(bits, 40);
    for (int i = 0; i < out.width * out.height; ++i) {
        int g = green.read(bits);
        if (g >= 256) throw std::runtime_error("back-references are not expected");
        int r = red.read(bits), b = blue.read(bits), a = alpha.read(bits);
        for (int v : {r, g, b, a}) out.rgba.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

TEST(PictureEncoders, PngKeepsEveryPixelAndDropsAlphaOnlyWhenAllIsOpaque) {
    for (bool alpha : {false, true}) {
        Image image = sample(37, 23, alpha);
        Decoded d = decode_png(demo_pictures::encode_png(image));
        EXPECT_EQ(d.width, 37);
        EXPECT_EQ(d.height, 23);
        EXPECT_EQ(d.has_alpha, alpha);
        EXPECT_EQ(d.rgba, image.rgba) << (alpha ? "RGBA" : "RGB");
    }
}

TEST(PictureEncoders, WebPKeepsEveryPixelWithVaryingAndConstantChannels) {
    // Green, blue and alpha each have a single value here, which covers codes that take no bits
    // beside a red that needs them.
    Image constant_channels(5, 3, Color{10, 200, 30, 255});
    constant_channels.pixel(1, 1)[0] = 250;  // only red varies
    struct Case {
        const char* what;
        Image image;
    } cases[] = {{"opaque", sample(41, 17, false)}, {"transparent", sample(41, 17, true)},
                 {"constant channels", constant_channels}, {"one pixel", Image(1, 1, Color{1, 2, 3, 4})}};
    for (const Case& c : cases) {
        Decoded d = decode_webp(demo_pictures::encode_webp_lossless(c.image));
        EXPECT_EQ(d.width, c.image.width) << c.what;
        EXPECT_EQ(d.height, c.image.height) << c.what;
        EXPECT_EQ(d.has_alpha, !c.image.opaque()) << c.what;
        EXPECT_EQ(d.rgba, c.image.rgba) << c.what;
    }
}

TEST(PictureEncoders, WebPRefusesSizesTheFormatCannotHold) {
    EXPECT_THROW(demo_pictures::encode_webp_lossless(Image(16385, 1)), std::invalid_argument);
    EXPECT_NO_THROW(demo_pictures::encode_webp_lossless(Image(16384, 1)));
}

}  // namespace
