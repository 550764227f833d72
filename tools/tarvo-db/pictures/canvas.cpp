// Shapes by signed distance: a pixel is covered by how far its centre lies inside the
// edge, which gives smooth edges without supersampling.
#include "canvas.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo_pictures {
namespace {

// One character as seven rows of five cells. A row of 0b10001 lights the first and the last
// column; the upper three bits stay unused.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;  // top to bottom, bit 4 is the left column
};

// A classic 5 x 7 character-display font.
constexpr Glyph kFont[] = {
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {'+', {0b00000, 0b00100, 0b00100, 0b11111, 0b00100, 0b00100, 0b00000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'!', {0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00000, 0b00100}},
    {'/', {0b00000, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b00000}},
    {'&', {0b01100, 0b10010, 0b10100, 0b01000, 0b10101, 0b10010, 0b01101}},
    {'#', {0b01010, 0b01010, 0b11111, 0b01010, 0b11111, 0b01010, 0b01010}},
    {'\'', {0b00100, 0b00100, 0b01000, 0b00000, 0b00000, 0b00000, 0b00000}},
};

// Also fixes which bit is the left column, as text() shifts by this number less one.
constexpr int kGlyphColumns = 5;
constexpr int kGlyphAdvance = 6;  // one empty column between characters
constexpr double kBlockRounding = 0.1;  // corner radius of a block, in cells
constexpr double kRowOverlap = 0.8;     // pixels a block reaches into the row below, so rows join without seams

// Lower-case letters are drawn as capitals. A character the font lacks, the space among them,
// gives nullptr, which text() shows as a gap.
const Glyph* glyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

double length(double x, double y) { return std::sqrt(x * x + y * y); }

constexpr int kGradientSteps = 1024;

// Dividing by one less than the number of entries makes the first entry stand for 0 and the last
// for exactly 1. The conversion to double keeps the division from being a whole-number one.
std::array<Color, kGradientSteps> gradient_table(Color from, Color to) {
    std::array<Color, kGradientSteps> table;
    for (int i = 0; i < kGradientSteps; ++i) table[i] = mix(from, to, i / double(kGradientSteps - 1));
    return table;
}

std::size_t step(double t) { return static_cast<std::size_t>(std::clamp(t, 0.0, 1.0) * (kGradientSteps - 1) + 0.5); }

// Drops `p` onto the line through `a` and `b` and clamps the foot to the segment, which gives
// strokes round ends. From (0,0) to (10,0), the point (13,4) has t = 1.3, clamped to 1, and
// distance 5. If both ends coincide, t is 0 and the distance is that to the point.
double segment_distance(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Uses symmetry to measure in one quadrant, from the centre of the corner's circle; the result is
// negative inside. For a 10 x 10 square at the origin with r = 2, the point (10,5) gives qx = 2,
// qy = -3 and distance 0, while the middle gives -5. Needs r no larger than half the shorter side,
// which Canvas::rounded_rect sees to.
double rounded_rect_distance(Point p, double x, double y, double w, double h, double r) {
    double hx = w / 2, hy = h / 2;
    double qx = std::abs(p.x - (x + hx)) - (hx - r);
    double qy = std::abs(p.y - (y + hy)) - (hy - r);
    return length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

}  // namespace

// Lays a colour over the pixel, its alpha multiplied by the coverage. Colours are stored without
// alpha multiplied in, hence the division by the resulting alpha. The callers keep x and y inside
// the image.
void Canvas::blend(int x, int y, Color color, double coverage) {
    std::uint8_t* d = image_.pixel(x, y);
    // A fully covered pixel in an opaque colour needs no mixing.
    if (coverage >= 1.0 && color.a == 255) {
        d[0] = color.r, d[1] = color.g, d[2] = color.b, d[3] = 255;
        return;
    }
    const float sa = static_cast<float>(color.a / 255.0 * coverage);
    // Also keeps the division below sound: past this line `oa` is above zero even on a fully
    // transparent pixel.
    if (sa <= 0) return;
    const float da = d[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    auto over = [&](std::uint8_t dc, std::uint8_t sc) {
        // At half coverage, an opaque 200 over an opaque 100 gives 150. Over a transparent pixel
        // `da` is 0 and the new colour comes out unchanged.
        return static_cast<std::uint8_t>((sc * sa + dc * da * (1 - sa)) / oa + 0.5f);
    };
    d[0] = over(d[0], color.r);
    d[1] = over(d[1], color.g);
    d[2] = over(d[2], color.b);
    d[3] = static_cast<std::uint8_t>(oa * 255 + 0.5f);
}

// The core of all the shapes. The caller gives a box around the shape and a function that returns
// the distance of a point from its edge in pixels, negative inside; whatever lies well outside the
// box is never tested.
template <class Distance>
void Canvas::paint(double x0, double y0, double x1, double y1, Color color, Distance distance) {
    // The extra pixel leaves room for the soft edge, which reaches half a pixel outside the shape.
    // Cutting the box to the image lets shapes hang over the border, and one wholly outside gives
    // empty loops.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 1)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 1)));
    int ix1 = std::min(image_.width - 1, static_cast<int>(std::ceil(x1 + 1)));
    int iy1 = std::min(image_.height - 1, static_cast<int>(std::ceil(y1 + 1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // Measured at the pixel's centre. A distance of -0.5 or less covers it fully, 0 covers
            // half, 0.2 covers 0.3, and from 0.5 on nothing is painted.
            double coverage = std::clamp(0.5 - distance(Point{x + 0.5, y + 0.5}), 0.0, 1.0);
            if (coverage > 0) blend(x, y, color, coverage);
        }
}

// Gradients look colours up in a table of kGradientSteps, which is smooth to the eye
// and keeps the per-pixel work to one multiply-add.
void Canvas::linear_gradient(Point p0, Point p1, Color from, Color to) {
    const auto table = gradient_table(from, to);
    double dx = p1.x - p0.x, dy = p1.y - p0.y;
    // Avoids a division by zero when both points are the same; t is then 0 everywhere and the
    // image takes `from`.
    double len2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = 0; y < image_.height; ++y)
        for (int x = 0; x < image_.width; ++x) {
            // The position of the pixel's centre along the line from p0 to p1, so colours are
            // constant across that line. From (0,0) to (0,100), row 24 has t = 0.245 and takes
            // entry 251.
            double t = ((x + 0.5 - p0.x) * dx + (y + 0.5 - p0.y) * dy) / len2;
            blend(x, y, table[step(t)], 1.0);
        }
}

// Fills the whole image, not just a circle: beyond the radius step() clamps and the pixels take
// `outer`. The radius is a divisor and has to be above zero.
void Canvas::radial_gradient(Point centre, double radius, Color inner, Color outer) {
    const auto table = gradient_table(inner, outer);
    for (int y = 0; y < image_.height; ++y)
        for (int x = 0; x < image_.width; ++x) {
            double t = length(x + 0.5 - centre.x, y + 0.5 - centre.y) / radius;
            blend(x, y, table[step(t)], 1.0);
        }
}

void Canvas::disc(Point c, double r, Color color) {
    paint(c.x - r, c.y - r, c.x + r, c.y + r, color, [&](Point p) { return length(p.x - c.x, p.y - c.y) - r; });
}

// `r` is the radius of the middle of the band, and `w` spreads half to each side: r = 10 and w = 4
// paint from 8 to 12.
void Canvas::ring(Point c, double r, double w, Color color) {
    double outer = r + w / 2;
    paint(c.x - outer, c.y - outer, c.x + outer, c.y + outer, color,
          [&](Point p) { return std::abs(length(p.x - c.x, p.y - c.y) - r) - w / 2; });
}

void Canvas::ellipse(Point c, double rx, double ry, Color color) {
    // Distance in the stretched space, scaled back by the smaller radius: exact enough
    // for the soft shadows and lamps it draws.
    double k = std::min(rx, ry);
    paint(c.x - rx, c.y - ry, c.x + rx, c.y + ry, color,
          [&](Point p) { return (length((p.x - c.x) / rx, (p.y - c.y) / ry) - 1) * k; });
}

void Canvas::stroke(Point a, Point b, double w, Color color) {
    // The distance is taken from the middle line, so half the width lies on each side, and the box
    // must grow by as much.
    double h = w / 2;
    paint(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, color,
          [&](Point p) { return segment_distance(p, a, b) - h; });
}

void Canvas::polyline(const std::vector<Point>& points, double w, Color color) {
    // A single point makes no segment, so nothing is drawn.
    if (points.size() < 2) return;
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const Point& p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    double h = w / 2;
    // One pass over the union, so overlapping joints are not painted twice.
    paint(x0 - h, y0 - h, x1 + h, y1 + h, color, [&](Point p) {
        double d = 1e9;
        // The nearest segment decides, which joins all segments into one shape. Every pixel of the
        // box is tested against every segment, so long lines over a large area cost the most.
        for (std::size_t i = 1; i < points.size(); ++i) d = std::min(d, segment_distance(p, points[i - 1], points[i]));
        return d - h;
    });
}

void Canvas::rounded_rect(double x, double y, double w, double h, double r, Color color) {
    // A larger radius would not fit: a 10 x 4 rectangle asked for r = 5 gets 2, and its short
    // sides become half circles.
    r = std::min({r, w / 2, h / 2});
    paint(x, y, x + w, y + h, color, [&](Point p) { return rounded_rect_distance(p, x, y, w, h, r); });
}

// Corners may run in either direction but must follow the outline and form a convex shape, as the
// distance below holds for no other. Fewer than three draw nothing.
void Canvas::convex(const std::vector<Point>& corners, Color color) {
    if (corners.size() < 3) return;
    double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
    double area = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % corners.size()];
        // Sums up twice the signed area, of which only the sign is used. The square (0,0), (10,0),
        // (10,10), (0,10) gives 200; the same corners in reverse give -200.
        area += a.x * b.y - b.x * a.y;
        x0 = std::min(x0, a.x), y0 = std::min(y0, a.y), x1 = std::max(x1, a.x), y1 = std::max(y1, a.y);
    }
    double orientation = area > 0 ? 1 : -1;
    // Inside a convex polygon the distance is the largest of the distances to its edge lines.
    paint(x0, y0, x1, y1, color, [&](Point p) {
        double d = -1e9;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const Point& a = corners[i];
            const Point& b = corners[(i + 1) % corners.size()];
            double ex = b.x - a.x, ey = b.y - a.y;
            double len = std::max(length(ex, ey), 1e-9);
            // The distance from the edge's line, with `orientation` making the inner side negative
            // for both directions. For the edge (0,0) to (10,0) of that square, the point (5,5)
            // gives -5.
            d = std::max(d, orientation * ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
        }
        return d;
    });
}

// The last character has no gap after it, hence the one cell less: two characters at cell 2 are (2
// * 6 - 1) * 2 = 22 wide. An empty string is handled apart, as the formula would give a negative
// width.
double Canvas::text_width(std::string_view s, double cell) {
    if (s.empty()) return 0;
    return (static_cast<double>(s.size()) * kGlyphAdvance - 1) * cell;
}

// `x` and `y` are the top left corner of the first character, and a line is seven cells high.
void Canvas::text(double x, double y, std::string_view s, double cell, Color color) {
    // Each run of lit cells in a glyph row is one block with slightly rounded corners, so
    // letters read as solid strokes.
    const double radius = cell * kBlockRounding;
    for (char c : s) {
        if (const Glyph* g = glyph(c)) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < kGlyphColumns;) {
                    // Column 0 is bit 4, so the shift counts down from the left.
                    auto lit = [&](int k) { return (g->rows[row] >> (kGlyphColumns - 1 - k)) & 1; };
                    if (!lit(col)) {
                        ++col;
                        continue;
                    }
                    // Finds the end of the run, so the row 0b10111 becomes two blocks, one cell
                    // wide at column 0 and three wide at column 2.
                    int end = col;
                    while (end < kGlyphColumns && lit(end)) ++end;
                    // The last row gets no overlap, so characters end exactly seven cells below
                    // `y`.
                    rounded_rect(x + col * cell, y + row * cell, (end - col) * cell, cell + (row < 6 ? kRowOverlap : 0), radius, color);
                    col = end;
                }
            }
        }
        // Advances for characters without a glyph too, which keeps the text as wide as
        // text_width() says.
        x += kGlyphAdvance * cell;
    }
}

}  // namespace demo_pictures
