// A set of byte values, and a scan for the next byte of a text that is in it: the
// escapers append the bytes that stand for themselves in runs found this way.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace text {

class ByteSet {
public:
    constexpr ByteSet() = default;
    constexpr explicit ByteSet(std::string_view members) {
        for (char c : members) add(static_cast<unsigned char>(c));
    }

    constexpr void add(unsigned char c) { in_[c] = true; }
    constexpr void add_range(unsigned char first, unsigned char last) {
        for (unsigned c = first; c <= last; ++c) in_[c] = true;
    }
    constexpr bool contains(unsigned char c) const { return in_[c]; }

    // The index of the first byte at or after `from` that is in the set, s.size() if none.
    std::size_t find_in(std::string_view s, std::size_t from) const {
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        std::size_t n = s.size();
        std::size_t i = from;
        for (; i + 4 <= n; i += 4) {
            if (in_[p[i]]) return i;
            if (in_[p[i + 1]]) return i + 1;
            if (in_[p[i + 2]]) return i + 2;
            if (in_[p[i + 3]]) return i + 3;
        }
        for (; i < n; ++i) {
            if (in_[p[i]]) return i;
        }
        return n;
    }

private:
    std::array<bool, 256> in_{};
};

}  // namespace text
