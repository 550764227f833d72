// Lossless WebP writing: the RIFF container, the VP8L header and an image stream of
// literal pixels only.
#include "webp.hpp"

#include <array>
#include <stdexcept>

namespace demo_pictures {
namespace {

constexpr int kMaxDimension = 16384;
constexpr std::uint8_t kVp8lSignature = 0x2f;
// Prefix codes of a VP8L image with no colour cache: green (with the 24 length codes),
// red, blue, alpha, distance.
constexpr int kGreenAlphabet = 256 + 24;
// Where the code length of symbol 8 is sent in the code-length code's transmission order
// (17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, ...): the twelfth place.
constexpr int kCodeLengthsSent = 12;
constexpr int kFlatCodeLength = 8;

// VP8L packs bits from the least significant end of each byte.
class BitWriter {
public:
    void put(std::uint32_t bits, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) bytes_.push_back('\0');
            if ((bits >> i) & 1u) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

std::uint32_t reverse8(std::uint32_t v) {
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) r |= ((v >> i) & 1u) << (7 - i);
    return r;
}

// A code of one symbol: the decoder reads no bits for it.
void single_symbol_code(BitWriter& out, std::uint32_t symbol) {
    out.put(1, 1);       // simple code
    out.put(0, 1);       // one symbol
    out.put(1, 1);       // written with 8 bits
    out.put(symbol, 8);
}

// Symbols 0..255 all with code length 8, so symbol s is sent as the 8 bits of s. The
// lengths are sent with a code-length code that has the single symbol 8 (no bits each);
// for the green alphabet only the first 256 lengths are sent, the length codes get none.
void flat_code(BitWriter& out, int alphabet) {
    out.put(0, 1);  // normal code
    out.put(kCodeLengthsSent - 4, 4);
    for (int i = 0; i < kCodeLengthsSent; ++i) out.put(i == kCodeLengthsSent - 1 ? 1 : 0, 3);
    if (alphabet == 256) {
        out.put(0, 1);  // every symbol's length follows
    } else {
        out.put(1, 1);  // only the first max_symbol lengths follow
        out.put(3, 3);  // max_symbol is sent in 2 + 2 * 3 = 8 bits
        out.put(256 - 2, 8);
    }
}

void put32le(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string encode_webp_lossless(const Image& image) {
    if (image.width < 1 || image.height < 1 || image.width > kMaxDimension || image.height > kMaxDimension)
        throw std::invalid_argument("WebP pictures are 1 to 16384 pixels wide and high");

    // Channels in the order of the prefix codes: green, red, blue, alpha (RGBA offsets).
    constexpr std::array<int, 4> kChannelOffset{1, 0, 2, 3};
    std::array<bool, 4> constant{};
    for (int c = 0; c < 4; ++c) {
        constant[c] = true;
        std::uint8_t first = image.rgba[kChannelOffset[c]];
        for (std::size_t i = kChannelOffset[c]; i < image.rgba.size() && constant[c]; i += 4)
            constant[c] = image.rgba[i] == first;
    }

    BitWriter bits;
    bits.put(kVp8lSignature, 8);
    bits.put(static_cast<std::uint32_t>(image.width - 1), 14);
    bits.put(static_cast<std::uint32_t>(image.height - 1), 14);
    bits.put(image.opaque() ? 0 : 1, 1);  // alpha hint
    bits.put(0, 3);                         // version
    bits.put(0, 1);                         // no transform
    bits.put(0, 1);                         // no colour cache
    bits.put(0, 1);                         // one set of prefix codes for the whole image
    for (int c = 0; c < 4; ++c) {
        if (constant[c])
            single_symbol_code(bits, image.rgba[kChannelOffset[c]]);
        else
            flat_code(bits, c == 0 ? kGreenAlphabet : 256);
    }
    single_symbol_code(bits, 0);  // distance: never used
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (!constant[c]) bits.put(reverse8(image.rgba[i + kChannelOffset[c]]), kFlatCodeLength);

    std::string& payload = bits.bytes();
    std::string out = "RIFF";
    const std::size_t padded = payload.size() + (payload.size() & 1);
    put32le(out, static_cast<std::uint32_t>(4 + 8 + padded));
    out += "WEBPVP8L";
    put32le(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    if (payload.size() & 1) out.push_back('\0');
    return out;
}

}  // namespace demo_pictures
