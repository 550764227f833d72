// Colour arithmetic and the pixel buffer.
#include "image.hpp"

#include <algorithm>
#include <cmath>

namespace demo_pictures {

namespace {
// Interpolates, lightens and darkens 8-bit colours through one rounding and clamping step, and
// fills and scans the flat RGBA buffer, in which every fourth byte is a pixel's alpha.
std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Color mix(Color from, Color to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {channel(from.r + (to.r - from.r) * t), channel(from.g + (to.g - from.g) * t),
            channel(from.b + (to.b - from.b) * t), channel(from.a + (to.a - from.a) * t)};
}

// The target takes the alpha of `c`, so transparency stays unchanged. A channel of 100 with amount
// 0.25 becomes 100 + 155 * 0.25 = 138.75, stored as 139.
Color shade(Color c, double amount) {
    Color target = amount >= 0 ? Color{255, 255, 255, c.a} : Color{0, 0, 0, c.a};
    return mix(c, target, std::abs(amount));
}

Image::Image(int w, int h, Color fill) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

bool Image::opaque() const {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

}  // namespace demo_pictures
