// Drawing on an Image: gradients, and shapes with smooth (anti-aliased) edges, each shape
// given by its signed distance (negative inside), plus blocky capital letters and digits.
#pragma once

#include "image.hpp"

#include <string_view>
#include <vector>

namespace demo_pictures {

struct Point {
    double x = 0, y = 0;
};

class Canvas {
public:
    explicit Canvas(Image& image) : image_(image) {}

    // Colour changes from `from` at p0 to `to` at p1 along the line between them.
    void linear_gradient(Point p0, Point p1, Color from, Color to);
    // Colour changes from `inner` at the centre to `outer` at the radius and beyond.
    void radial_gradient(Point centre, double radius, Color inner, Color outer);

    void disc(Point centre, double radius, Color color);
    void ring(Point centre, double radius, double width, Color color);
    void ellipse(Point centre, double rx, double ry, Color color);
    // A thick line with round ends.
    void stroke(Point a, Point b, double width, Color color);
    // A polyline of thick round-ended segments.
    void polyline(const std::vector<Point>& points, double width, Color color);
    void rounded_rect(double x, double y, double w, double h, double radius, Color color);
    // A convex polygon, corners in either order.
    void convex(const std::vector<Point>& corners, Color color);

    // Letters A-Z (lower case drawn as capitals), digits and - + % . : ! / & # ' in a
    // 5 x 7 grid of rounded squares `cell` pixels apart; unknown characters leave a gap.
    void text(double x, double y, std::string_view s, double cell, Color color);
    static double text_width(std::string_view s, double cell);
    static double text_height(double cell) { return 7 * cell; }

private:
    template <class Distance>
    void paint(double x0, double y0, double x1, double y1, Color color, Distance distance);
    void blend(int x, int y, Color color, double coverage);

    Image& image_;
};

}  // namespace demo_pictures
