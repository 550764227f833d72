#include "http/body.hpp"

#include <algorithm>
#include <cstring>

namespace http {

ReadResult StringBodySource::read(char* buf, std::size_t size) {
    std::size_t n = std::min({size, data_.size() - pos_, max_piece_});
    std::memcpy(buf, data_.data() + pos_, n);
    pos_ += n;
    return {n, {}};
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
