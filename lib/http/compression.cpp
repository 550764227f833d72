// gzip through zlib, brotli through libbrotli; Accept-Encoding read by its q-values.
#include "http/compression.hpp"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace http {
namespace {

// The sizes are compared first because std::equal reads b as far as a goes. The casts keep bytes
// above 0x7F from reaching tolower as negative values, which is undefined.
bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The q-value the header gives a coding: -1 when it names neither it nor "*".
double accepted(std::string_view header, std::string_view coding) {
    // -1 means not seen, which differs from 0, a refusal. When a coding is listed twice the higher
    // q counts.
    double named = -1, any = -1;
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const std::size_t semicolon = item.find(';');
        const std::string_view name = trim(item.substr(0, semicolon));
        double q = 1;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = trim(item.substr(semicolon + 1));
            // Only the text after the first semicolon is looked at. A bare "q=" fails the size
            // test and keeps the default of 1, while a value that is not a number becomes 0.
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                q = std::strtod(std::string(parameter.substr(2)).c_str(), nullptr);
            }
        }
        if (iequal(name, coding)) named = std::max(named, q);
        if (name == "*") any = std::max(any, q);
    }
    // An entry for the coding itself wins over "*", even when it refuses: "gzip;q=0, *" gives 0
    // for gzip and 1 for br.
    return named >= 0 ? named : any;
}

std::optional<std::string> gzip(std::string_view data, int level) {
    z_stream z{};
    // 15 + 16: a gzip wrapper around the deflate data.
    if (deflateInit2(&z, std::clamp(level, 1, 9), Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    // deflateBound gives the worst-case size for this stream's settings, so one deflate call with
    // Z_FINISH can complete the output. It needs the stream initialised first.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    // Frees the stream's memory before the result is checked, so the failure path releases it too.
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> brotli(std::string_view data, int quality) {
    // A window no larger than the data: a smaller one costs less to set up.
    const int window = std::clamp(static_cast<int>(std::ceil(std::log2(static_cast<double>(data.size()) + 1))),
                                  BROTLI_MIN_WINDOW_BITS + 6, BROTLI_MAX_WINDOW_BITS);
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) return std::nullopt;
    std::string out(size, '\0');
    // size goes in as the room available in out and comes back as the compressed length, which the
    // resize below relies on.
    if (!BrotliEncoderCompress(std::clamp(quality, 0, 11), window, BROTLI_MODE_TEXT, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace

std::string_view coding_name(Coding coding) {
    switch (coding) {
        case Coding::gzip:
            return "gzip";
        case Coding::br:
            return "br";
        case Coding::identity:
            break;
    }
    return "";
}

// The preferred coding wins a tie. With brotli preferred, "gzip, br" gives br, but "gzip,
// br;q=0.5" gives gzip because 0.5 is less than 1. A coding with q 0 or -1 is not chosen.
Coding choose_coding(std::string_view accept_encoding, bool prefer_brotli) {
    if (accept_encoding.empty()) return Coding::identity;
    const double br = accepted(accept_encoding, "br");
    const double gz = accepted(accept_encoding, "gzip");
    const Coding first = prefer_brotli ? Coding::br : Coding::gzip;
    const Coding second = prefer_brotli ? Coding::gzip : Coding::br;
    auto q = [&](Coding c) { return c == Coding::br ? br : gz; };
    if (q(first) > 0 && q(first) >= q(second)) return first;
    if (q(second) > 0) return second;
    return Coding::identity;
}

bool compressible(std::string_view content_type) {
    // Parameters are cut off, so "text/html; charset=utf-8" is judged as "text/html". The
    // comparison is case-sensitive.
    const std::string_view type = content_type.substr(0, content_type.find(';'));
    return type.starts_with("text/") || type == "application/json" || type == "application/javascript" ||
           type == "image/svg+xml" || type == "application/xml" || type == "application/manifest+json";
}

std::optional<std::string> compress(std::string_view data, Coding coding, int quality) {
    std::optional<std::string> out;
    if (coding == Coding::gzip) out = gzip(data, quality);
    if (coding == Coding::br) out = brotli(data, quality);
    // Equal size is turned down as well, since the client would have to decode it for no gain. For
    // identity neither branch ran and out is still empty.
    if (out && out->size() >= data.size()) return std::nullopt;
    return out;
}

}  // namespace http
