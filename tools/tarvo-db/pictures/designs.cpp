// Drawing the demo's designs. Motorcycles are drawn in a side view of about 210 x 140
// units (wheel centres at x = ±70, ground at y = 62) and placed with a Frame.
#include "designs.hpp"

#include "canvas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace demo_pictures {
namespace {

constexpr Color kTyre{29, 31, 34};
constexpr Color kRim{154, 160, 166};
constexpr Color kChrome{196, 200, 205};
constexpr Color kSeat{42, 42, 46};
constexpr Color kEngine{74, 78, 82};
constexpr Color kLamp{255, 244, 200};
constexpr Color kTailLamp{220, 40, 40};
constexpr Color kWhite{255, 255, 255};

// The drawing functions also hold absolute positions that depend on these sizes, such as the
// bike's centre x of 240, half of 480, so a changed size needs those adjusted too.
struct ModelSize {
    static constexpr int width = 480, height = 360;
};
struct LogoSize {
    static constexpr int width = 400, height = 140;
};
// The site shows promotions as portrait cards (4:5) and news pictures at 16:9.
struct BannerSize {
    static constexpr int width = 640, height = 800;
};
struct NewsSize {
    static constexpr int width = 800, height = 450;
};
struct StandInSize {
    static constexpr int width = 1280, height = 720;
};

// Bike units to pixels.
struct Frame {
    // Pixel position of the bike's point (0, 0), midway between the wheels and 62 units above the
    // ground. To stand the tyres on pixel row `ground`, callers pass ground - 62 * scale as its y.
    Point origin;
    double scale;
    Point at(double x, double y) const { return {origin.x + x * scale, origin.y + y * scale}; }
    // For radii, sides and stroke widths, which are scaled but must not be shifted by the origin.
    double len(double d) const { return d * scale; }
    std::vector<Point> at(std::initializer_list<Point> points) const {
        std::vector<Point> out;
        for (Point p : points) out.push_back(at(p.x, p.y));
        return out;
    }
};

// Tyre and rim radii are offsets from r, while the hub has fixed sizes. Callers pass a y and r
// that add up to 62, for example 36 + 26 for the scooter and 31 + 31 for the sport bike, which
// keeps the wheel on the ground line; changing one means changing the other.
void wheel(Canvas& c, const Frame& f, double x, double y, double r, bool hub_motor) {
    c.ring(f.at(x, y), f.len(r - 5), f.len(10), kTyre);
    c.ring(f.at(x, y), f.len(r - 12), f.len(3.5), kRim);
    c.disc(f.at(x, y), f.len(hub_motor ? 13 : 6), hub_motor ? Color{60, 64, 68} : Color{95, 99, 104});
    c.ring(f.at(x, y), f.len(hub_motor ? 13 : 9), f.len(2), kChrome);
}

// Serves two silhouettes: `electric` enlarges the rear hub, leaves out the exhaust stroke and
// replaces the accent line with a bolt. The front stroke comes first so that the wheel and panels
// cover its ends.
void scooter(Canvas& c, const Frame& f, Color body, Color accent, bool electric) {
    const double r = 26, y = 36;
    c.stroke(f.at(52, -60), f.at(68, y), f.len(6), kChrome);
    wheel(c, f, -68, y, r, electric);
    wheel(c, f, 68, y, r, false);
    if (!electric) c.stroke(f.at(-40, 22), f.at(-100, 16), f.len(8), kChrome);
    c.convex(f.at({{-104, -2}, {-92, -28}, {-36, -34}, {-4, -22}, {-8, 8}, {-70, 18}}), body);
    c.rounded_rect(f.at(-20, 4).x, f.at(-20, 4).y, f.len(52), f.len(10), f.len(4), {60, 64, 68});
    c.convex(f.at({{30, -62}, {48, -66}, {62, -20}, {56, 14}, {30, 12}, {24, -30}}), body);
    c.convex(f.at({{50, 2}, {80, 4}, {88, 12}, {52, 12}}), shade(body, -0.15));
    c.rounded_rect(f.at(-92, -44).x, f.at(-92, -44).y, f.len(66), f.len(14), f.len(7), kSeat);
    c.rounded_rect(f.at(28, -78).x, f.at(28, -78).y, f.len(40), f.len(12), f.len(6), shade(body, -0.2));
    c.stroke(f.at(22, -74), f.at(30, -74), f.len(5), kSeat);
    c.ellipse(f.at(66, -72), f.len(5), f.len(4), kLamp);
    c.ellipse(f.at(-102, -14), f.len(4), f.len(3), kTailLamp);
    if (electric) {
        // A lightning bolt on the side panel.
        c.convex(f.at({{-60, -24}, {-46, -24}, {-56, -10}}), accent);
        c.convex(f.at({{-54, -12}, {-44, -12}, {-58, 4}}), accent);
    } else {
        c.stroke(f.at(-86, -10), f.at(-20, -16), f.len(3), accent);
    }
}

void underbone(Canvas& c, const Frame& f, Color body, Color accent) {
    const double r = 30, y = 32;
    c.stroke(f.at(46, -58), f.at(70, y), f.len(6), kChrome);
    wheel(c, f, -70, y, r, false);
    wheel(c, f, 70, y, r, false);
    c.rounded_rect(f.at(-24, -4).x, f.at(-24, -4).y, f.len(40), f.len(30), f.len(8), kEngine);
    c.stroke(f.at(-10, 24), f.at(-98, 16), f.len(7), kChrome);
    c.stroke(f.at(-12, 4), f.at(40, -46), f.len(14), body);
    c.convex(f.at({{28, -52}, {44, -56}, {46, -10}, {30, -6}, {18, -28}}), shade(body, -0.1));
    c.convex(f.at({{-100, -8}, {-88, -30}, {-30, -34}, {-12, -20}, {-16, 4}, {-62, 10}}), body);
    c.convex(f.at({{52, -2}, {86, 0}, {92, 8}, {56, 8}}), body);
    c.rounded_rect(f.at(-90, -44).x, f.at(-90, -44).y, f.len(72), f.len(13), f.len(6), kSeat);
    c.stroke(f.at(34, -64), f.at(58, -66), f.len(5), kSeat);
    c.rounded_rect(f.at(40, -74).x, f.at(40, -74).y, f.len(26), f.len(12), f.len(6), body);
    c.ellipse(f.at(66, -68), f.len(5), f.len(4), kLamp);
    c.ellipse(f.at(-100, -18), f.len(4), f.len(3), kTailLamp);
    c.stroke(f.at(-84, -14), f.at(-24, -20), f.len(3), accent);
}

void sport(Canvas& c, const Frame& f, Color body, Color accent) {
    const double r = 31, y = 31;
    c.stroke(f.at(-72, y), f.at(-10, 14), f.len(8), kSeat);
    c.stroke(f.at(50, -44), f.at(72, y), f.len(7), kChrome);
    wheel(c, f, -72, y, r, false);
    wheel(c, f, 72, y, r, false);
    c.rounded_rect(f.at(-30, -14).x, f.at(-30, -14).y, f.len(52), f.len(36), f.len(8), {60, 64, 67});
    c.stroke(f.at(-20, 20), f.at(-88, -6), f.len(9), kChrome);
    c.convex(f.at({{-22, -40}, {30, -46}, {74, -22}, {66, 6}, {20, 18}, {-20, 8}}), body);
    c.convex(f.at({{30, -46}, {56, -58}, {84, -30}, {74, -22}}), shade(body, -0.15));
    // Alpha 210 of 255 keeps this pane slightly see-through, so the darker panel has to be drawn
    // before it to show behind it.
    c.convex(f.at({{44, -54}, {56, -72}, {70, -52}}), {150, 170, 190, 210});
    c.convex(f.at({{-30, -40}, {-10, -54}, {30, -50}, {32, -44}, {-22, -38}}), shade(body, 0.12));
    c.convex(f.at({{-106, -46}, {-60, -44}, {-26, -36}, {-30, -22}, {-80, -30}}), body);
    c.stroke(f.at(-70, -46), f.at(-32, -42), f.len(8), kSeat);
    c.stroke(f.at(-6, -8), f.at(60, -20), f.len(4), accent);
    c.convex(f.at({{70, -34}, {84, -30}, {80, -24}, {68, -26}}), kLamp);
    c.stroke(f.at(36, -56), f.at(48, -60), f.len(5), kSeat);
    c.ellipse(f.at(-104, -42), f.len(4), f.len(3), kTailLamp);
}

void naked(Canvas& c, const Frame& f, Color body, Color accent) {
    const double r = 30, y = 32;
    c.stroke(f.at(-70, y), f.at(-8, 16), f.len(8), kSeat);
    c.stroke(f.at(44, -52), f.at(70, y), f.len(7), kChrome);
    wheel(c, f, -70, y, r, false);
    wheel(c, f, 70, y, r, false);
    // Drawn before the engine block, which hides the lower corner at (-10, 14) and leaves the two
    // arms showing.
    c.polyline(f.at({{-40, -30}, {-10, 14}, {30, -36}}), f.len(6), {70, 70, 75});
    c.rounded_rect(f.at(-28, -12).x, f.at(-28, -12).y, f.len(50), f.len(38), f.len(8), kEngine);
    for (int i = 0; i < 4; ++i) c.stroke(f.at(-22, -4 + i * 7), f.at(14, -4 + i * 7), f.len(2), {110, 114, 118});
    c.stroke(f.at(10, 26), f.at(-92, 12), f.len(8), kChrome);
    c.convex(f.at({{-48, -34}, {-22, -34}, {-26, -12}, {-50, -16}}), shade(body, -0.15));
    c.ellipse(f.at(2, -40), f.len(34), f.len(15), body);
    c.ellipse(f.at(-4, -46), f.len(18), f.len(5), shade(body, 0.25));
    c.stroke(f.at(-20, -36), f.at(24, -38), f.len(3), accent);
    c.convex(f.at({{-104, -46}, {-78, -48}, {-62, -36}, {-96, -34}}), body);
    c.rounded_rect(f.at(-80, -50).x, f.at(-80, -50).y, f.len(56), f.len(14), f.len(7), kSeat);
    c.stroke(f.at(40, -56), f.at(40, -64), f.len(4), kSeat);
    c.stroke(f.at(30, -64), f.at(54, -62), f.len(5), kSeat);
    // The lamp's centre is one unit further forward than this disc's, so the visible rim is 9 -
    // 6.5 - 1 = 1.5 units wide in front and 3.5 behind.
    c.disc(f.at(58, -48), f.len(9), kChrome);
    c.disc(f.at(59, -48), f.len(6.5), kLamp);
    c.ellipse(f.at(-104, -40), f.len(3), f.len(3), kTailLamp);
}

// The electric bike uses scooter with its flag set. There is no default case, so a value outside
// the enumeration draws nothing, and a new silhouette needs its own case.
void bike(Canvas& c, const Frame& f, Silhouette s, Color body, Color accent) {
    switch (s) {
        case Silhouette::Scooter: scooter(c, f, body, accent, false); break;
        case Silhouette::Electric: scooter(c, f, body, accent, true); break;
        case Silhouette::Underbone: underbone(c, f, body, accent); break;
        case Silhouette::Sport: sport(c, f, body, accent); break;
        case Silhouette::Naked: naked(c, f, body, accent); break;
    }
}

// The wider ellipse is fainter and lies under the narrower one, so the shadow fades outwards in
// two steps. It has to be drawn before the bike, or it would darken the tyres.
void shadow(Canvas& c, Point centre, double rx, double ry) {
    c.ellipse(centre, rx * 1.15, ry * 1.6, {0, 0, 0, 22});
    c.ellipse(centre, rx, ry, {0, 0, 0, 45});
}

// The largest cell (up to `max_cell`) at which the text fits into `width` pixels.
double fit_cell(const std::string& text, double width, double max_cell) {
    // Text width grows in proportion to the cell, so the width at cell 1 gives the fitting cell by
    // division: 80 units in 240 pixels give 3, which a max_cell of 2.6 then limits to 2.6. Text
    // that measures zero would divide by zero and gets max_cell instead.
    double unit = Canvas::text_width(text, 1);
    return unit > 0 ? std::min(max_cell, width / unit) : max_cell;
}

Image draw_model(const ModelPicture& m) {
    Image image(ModelSize::width, ModelSize::height);
    Canvas c(image);
    c.linear_gradient({0, 0}, {0, ModelSize::height}, {250, 251, 252}, {214, 219, 226});
    const double scale = 1.72, ground = 306;
    shadow(c, {240, ground}, 172, 9);
    // At scale 1.72 the origin's y is 306 - 106.64 = 199.36, which puts the tyres on the row where
    // the shadow is centred.
    bike(c, {{240, ground - 62 * scale}, scale}, m.silhouette, m.body, m.brand_color);
    double cell = fit_cell(m.brand, 260, 4.5);
    c.text(22, 20, m.brand, cell, m.brand_color);
    double family_cell = fit_cell(m.family, 240, 2.6);
    c.text(ModelSize::width - 22 - Canvas::text_width(m.family, family_cell),
           ModelSize::height - 20 - Canvas::text_height(family_cell), m.family, family_cell, {96, 102, 110});
    return image;
}

Image draw_logo(const Logo& l) {
    const double w = LogoSize::width, h = LogoSize::height;
    Image image(LogoSize::width, LogoSize::height);
    Canvas c(image);
    // The image starts fully transparent and gets no background, so the area outside the rounded
    // corners stays transparent.
    c.rounded_rect(2, 2, w - 4, h - 4, 28, l.color);
    c.rounded_rect(12, 12, w - 24, h / 2 - 12, 18, {255, 255, 255, 26});
    double cell = fit_cell(l.name, w - 56, 9);
    double tw = Canvas::text_width(l.name, cell), th = Canvas::text_height(cell);
    // The dark copy goes first, shifted in proportion to the cell (2 and 2.4 pixels at cell 8), so
    // the white name lies on top of a shadow that suits its size.
    c.text((w - tw) / 2 + cell * 0.25, (h - th) / 2 + cell * 0.3, l.name, cell, {0, 0, 0, 60});
    c.text((w - tw) / 2, (h - th) / 2, l.name, cell, kWhite);
    return image;
}

// Splits a headline into at most two lines at the blank nearest its middle.
std::vector<std::string> headline_lines(const std::string& text) {
    constexpr std::size_t kOneLine = 9;
    if (text.size() <= kOneLine) return {text};
    std::size_t best = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        // The sizes are unsigned, so the larger one has to come first in the subtraction or the
        // result would wrap around.
        auto distance = [&](std::size_t k) { return k > text.size() / 2 ? k - text.size() / 2 : text.size() / 2 - k; };
        // The strict comparison keeps the earlier blank on a tie. "SPRING SALE NOW" has 15
        // characters and its middle at 7; the blanks at 6 and 11 are 1 and 4 away, so it splits
        // into "SPRING" and "SALE NOW".
        if (best == std::string::npos || distance(i) < distance(best)) best = i;
    }
    if (best == std::string::npos) return {text};
    return {text.substr(0, best), text.substr(best + 1)};
}

Image draw_banner(const PromotionBanner& b) {
    const double w = BannerSize::width, h = BannerSize::height, margin = 44;
    Image image(BannerSize::width, BannerSize::height);
    Canvas c(image);
    c.linear_gradient({0, 0}, {w, h}, b.from, b.to);
    c.disc({w * 0.9, h * 0.08}, 210, {255, 255, 255, 22});
    c.disc({w * 0.05, h * 0.62}, 150, {255, 255, 255, 16});
    c.ring({w * 0.5, h * 0.76}, 230, 28, {255, 255, 255, 24});
    const std::string badge = "PROMOTION";
    c.rounded_rect(margin, 44, Canvas::text_width(badge, 3.4) + 36, Canvas::text_height(3.4) + 26, 20,
                   {255, 255, 255, 235});
    c.text(margin + 18, 57, badge, 3.4, b.to);
    auto lines = headline_lines(b.headline);
    double cell = 13;
    // Each result is the limit for the next line, so the cell can only shrink and both lines share
    // the size that the wider one needs.
    for (const auto& line : lines) cell = fit_cell(line, w - 2 * margin, cell);
    double y = 150;
    for (const auto& line : lines) {
        c.text(margin + 4, y + 4, line, cell, {0, 0, 0, 50});
        c.text(margin, y, line, cell, kWhite);
        // A line advances by 7 + 2.5 = 9.5 cells, 123.5 pixels at cell 13. The subline and the bar
        // are placed from the final y, so they move down with a second line.
        y += Canvas::text_height(cell) + 2.5 * cell;
    }
    double sub_cell = fit_cell(b.subline, w - 2 * margin, 5);
    c.text(margin + 2, y + 8, b.subline, sub_cell, {255, 255, 255, 225});
    c.rounded_rect(margin, y + 8 + Canvas::text_height(sub_cell) + 26, 160, 8, 4, {255, 255, 255, 200});
    const double scale = 2.3, ground = h - 70;
    shadow(c, {w / 2, ground}, 105 * scale, 10);
    bike(c, {{w / 2, ground - 62 * scale}, scale}, b.silhouette, kWhite, b.from);
    return image;
}

Image draw_news(const NewsPicture& n) {
    const double w = NewsSize::width, h = NewsSize::height;
    Image image(NewsSize::width, NewsSize::height);
    Canvas c(image);
    c.linear_gradient({0, 0}, {w * 0.3, h}, n.from, n.to);
    const Color soft{255, 255, 255, 30};
    // Motifs repeat after four, so 5 draws like 1. A negative remainder, such as -1, reaches the
    // default case.
    switch (n.motif % 4) {
        case 0:
            for (int i = 0; i < 5; ++i) c.ring({w * 0.86, h * 0.8}, 60.0 + i * 46, 14, soft);
            break;
        case 1:
            // The bars start and end 20 pixels outside the picture, more than their half width of
            // 13, so the round ends stay out of sight. Each leans 300 pixels to the right, so i
            // starts at -4 to fill the top left.
            for (int i = -4; i < 10; ++i) c.stroke({i * 90.0, h + 20}, {i * 90.0 + 300, -20}, 26, soft);
            break;
        case 2:
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 9; ++x) c.disc({w * 0.5 + x * 44.0, 36 + y * 44.0}, 9, soft);
            break;
        default:
            c.disc({w * 0.78, h * 0.32}, 150, soft);
            c.disc({w * 0.62, h * 0.7}, 110, soft);
            c.disc({w * 0.92, h * 0.72}, 80, soft);
            break;
    }
    const std::string badge = "NEWS";
    c.rounded_rect(40, 36, Canvas::text_width(badge, 4) + 40, Canvas::text_height(4) + 28, 22, kWhite);
    c.text(60, 50, badge, 4, n.to);
    double cell = fit_cell(n.label, w - 90, 11);
    c.text(44, h - 52 - Canvas::text_height(cell), n.label, cell, kWhite);
    c.rounded_rect(44, h - 36, 160, 7, 3.5, {255, 255, 255, 190});
    return image;
}

Image draw_stand_in() {
    const double w = StandInSize::width, h = StandInSize::height;
    Image image(StandInSize::width, StandInSize::height);
    Canvas c(image);
    c.linear_gradient({0, 0}, {w, h}, {24, 28, 38}, {96, 22, 34});
    c.disc({w * 0.8, h * 0.2}, 300, {255, 255, 255, 14});
    shadow(c, {w * 0.5, h * 0.8}, 330, 14);
    bike(c, {{w * 0.5, h * 0.8 - 62 * 3.2}, 3.2}, Silhouette::Naked, {204, 16, 30}, {250, 250, 250});
    c.disc({w * 0.5, h * 0.42}, 70, {255, 255, 255, 210});
    // The corners' x offsets of -22, 40 and -22 average about -1, so the triangle looks centred in
    // the disc although it reaches further right than left.
    c.convex({{w * 0.5 - 22, h * 0.42 - 36}, {w * 0.5 + 40, h * 0.42}, {w * 0.5 - 22, h * 0.42 + 36}}, {204, 16, 30});
    const std::string title = "VIDEO REVIEW";
    double cell = 8;
    c.text((w - Canvas::text_width(title, cell)) / 2, 48, title, cell, kWhite);
    return image;
}

// Two digits per channel, alpha included, so colours that differ only in transparency give
// different text: kLamp becomes fff4c8ff.
std::string hex(Color c) { return fmt::format("{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a); }

}  // namespace

std::string design_key(const Design& design) {
    // One overload per alternative for std::visit, so a Design alternative without one does not
    // compile. The leading word keeps the kinds apart.
    struct Key {
        std::string operator()(const Logo& l) const { return fmt::format("logo|{}|{}", l.name, hex(l.color)); }
        std::string operator()(const ModelPicture& m) const {
            return fmt::format("model|{}|{}|{}|{}|{}", m.brand, m.family, static_cast<int>(m.silhouette), hex(m.body),
                               hex(m.brand_color));
        }
        std::string operator()(const PromotionBanner& b) const {
            return fmt::format("banner|{}|{}|{}|{}|{}", b.headline, b.subline, hex(b.from), hex(b.to),
                               static_cast<int>(b.silhouette));
        }
        std::string operator()(const NewsPicture& n) const {
            return fmt::format("news|{}|{}|{}|{}", n.label, hex(n.from), hex(n.to), n.motif);
        }
        std::string operator()(const ReviewStandIn&) const { return "stand-in"; }
    };
    return std::visit(Key{}, design);
}

// Each call paints a new image; reusing one is left to the caller, with design_key as the key.
Image draw(const Design& design) {
    struct Draw {
        Image operator()(const Logo& l) const { return draw_logo(l); }
        Image operator()(const ModelPicture& m) const { return draw_model(m); }
        Image operator()(const PromotionBanner& b) const { return draw_banner(b); }
        Image operator()(const NewsPicture& n) const { return draw_news(n); }
        Image operator()(const ReviewStandIn&) const { return draw_stand_in(); }
    };
    return std::visit(Draw{}, design);
}

}  // namespace demo_pictures
