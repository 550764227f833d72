/*
 * Decodes a whole body held in memory with zlib or Brotli, chosen by the name of the coding. Both
 * decoders fill a 16 KiB chunk, append what was produced, and go on until the library reports the
 * end or a failure. A body is accepted only when its stream ended and no input is left, so a cut
 * body and one with extra bytes both give nullopt.
 */
#include "decompress.hpp"

#include <brotli/decode.h>
#include <zlib.h>

#include <cstdint>

namespace testing_support {
namespace {

std::optional<std::string> gunzip(std::string_view body) {
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer instead
    // of its own.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = static_cast<uInt>(body.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        // When the input runs out early, inflate can make no progress and returns Z_BUF_ERROR,
        // which ends the loop.
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

std::optional<std::string> unbrotli(std::string_view body) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::size_t available_in = body.size();
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(body.data());
    std::string out;
    // This start value only lets the loop begin. A cut body ends it with NEEDS_MORE_INPUT, which
    // is refused below.
    BrotliDecoderResult rc = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t chunk[16384];
        std::size_t available_out = sizeof chunk;
        std::uint8_t* next_out = chunk;
        rc = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> decompress(std::string_view body, std::string_view coding) {
    if (coding.empty()) return std::string(body);
    if (coding == "gzip") return gunzip(body);
    if (coding == "br") return unbrotli(body);
    return std::nullopt;
}

}  // namespace testing_support
