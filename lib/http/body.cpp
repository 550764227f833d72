/*
 * Hands out a request body piece by piece, from memory or through a wrapper that enforces a byte
 * limit, and gathers a whole body into one string. The pieces share one convention: no bytes and
 * no error means the end, so callers must check the error first.
 */
#include "http/body.hpp"

#include <algorithm>
#include <cstring>

namespace http {

ReadResult StringBodySource::read(char* buf, std::size_t size) {
    // At the end data_.size() - pos_ is 0, which yields the empty result that marks the end.
    std::size_t n = std::min({size, data_.size() - pos_, max_piece_});
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return {n, {}};
}

ReadResult LimitedBody::read(char* buf, std::size_t size) {
    if (size == 0) return {};
    if (left_ == 0) {
        // At the limit: one byte more tells a body that ends here from one that goes on.
        char probe;
        ReadResult r = inner_.read(&probe, 1);
        if (!r.ok() || r.bytes == 0) return r;
        exceeded_ = true;
        return {0, "request body too large"};
    }
    // Asking for no more than left_ keeps the subtraction below from wrapping.
    ReadResult r = inner_.read(buf, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
    left_ -= r.bytes;
    return r;
}

ReadAllResult read_all(BodySource& body, std::size_t limit) {
    ReadAllResult out;
    char buf[16 * 1024];
    for (;;) {
        ReadResult r = body.read(buf, sizeof buf);
        if (!r.ok()) {
            out.error = r.error;
            return out;
        }
        if (r.bytes == 0) return out;
        if (out.data.size() + r.bytes > limit) {
            out.error = "request body too large";
            return out;
        }
        out.data.append(buf, r.bytes);
    }
}

}  // namespace http
