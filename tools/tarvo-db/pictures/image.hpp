// A picture in memory: 8-bit RGBA pixels, row by row, and the colour type drawn into it.
#pragma once

#include <cstdint>
#include <vector>

namespace demo_pictures {

struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Mixes two colours: t = 0 gives `from`, t = 1 gives `to`.
Color mix(Color from, Color to, double t);
// The same colour made lighter (amount > 0, towards white) or darker (amount < 0).
Color shade(Color c, double amount);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    Image(int w, int h, Color fill = {0, 0, 0, 0});
    std::uint8_t* pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    bool opaque() const;
};

}  // namespace demo_pictures
