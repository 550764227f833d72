// PNG encoding with zlib: signature, IHDR, one IDAT, IEND.
#include "png.hpp"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

namespace demo_pictures {
namespace {

// Run-length deflate: after filtering, the demo's flat colours and gradients are mostly
// runs of equal bytes, which this finds several times faster than the default matching.
constexpr int kDeflateLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

constexpr char kPaethFilter = 4;  // PNG's number of the filter

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

std::uint8_t paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Paeth-filters one row; `prior` is the row above (zeros for the first row).
void paeth_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t size, std::size_t bpp,
               std::uint8_t* out) {
    for (std::size_t i = 0; i < bpp; ++i) out[i] = static_cast<std::uint8_t>(row[i] - paeth(0, prior[i], 0));
    for (std::size_t i = bpp; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
}

}  // namespace

std::string encode_png(const Image& image) {
    const bool alpha = !image.opaque();
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t row_size = static_cast<std::size_t>(image.width) * bpp;

    // Every row Paeth-filtered: it predicts flat areas and gradients in any direction,
    // which is all these pictures hold, without trying each filter per row.
    std::string raw;
    raw.reserve((row_size + 1) * image.height);
    std::vector<std::uint8_t> prior(row_size, 0), row(row_size), filtered(row_size);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            for (std::size_t c = 0; c < bpp; ++c) row[static_cast<std::size_t>(x) * bpp + c] = p[c];
        }
        paeth_row(row.data(), prior.data(), row_size, bpp, filtered.data());
        raw.push_back(kPaethFilter);
        raw.append(reinterpret_cast<const char*>(filtered.data()), row_size);
        prior.swap(row);
    }

    z_stream zs{};
    if (deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_RLE) != Z_OK)
        throw std::runtime_error("zlib could not start compressing a picture");
    std::string packed(deflateBound(&zs, static_cast<uLong>(raw.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    int done = deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    if (done != Z_STREAM_END) throw std::runtime_error("zlib could not compress a picture");

    std::string header;
    put32(header, static_cast<std::uint32_t>(image.width));
    put32(header, static_cast<std::uint32_t>(image.height));
    header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};  // depth, colour type, methods

    std::string out = "\x89PNG\r\n\x1a\n";
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace demo_pictures
