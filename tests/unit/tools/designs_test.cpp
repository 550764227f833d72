// The demo's designs: each draws a picture of its size with something on it, and the
// drawing cache tells apart exactly the designs that draw differently.
#include <gtest/gtest.h>

#include "pictures/designs.hpp"

#include <set>

using namespace demo_pictures;

namespace {

// Packs the four bytes of a pixel into one number and counts the different ones. Two pixels that
// differ only in alpha count as two colours.
std::size_t colours(const Image& image) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        seen.insert(image.rgba[i] << 24 | image.rgba[i + 1] << 16 | image.rgba[i + 2] << 8 | image.rgba[i + 3]);
    return seen.size();
}

TEST(Designs, EachKindDrawsAPictureOfItsShapeWithTextAndShapesOnIt) {
    struct Case {
        Design design;
        int width, height;
        bool transparent_corners;
    } cases[] = {
        {Logo{"ROYAL ENFIELD", {140, 109, 47}}, 400, 140, true},
        {ModelPicture{"HONDA", "CLICK", Silhouette::Scooter, {200, 30, 40}, {204, 0, 0}}, 480, 360, false},
        {ModelPicture{"KAWASAKI", "NINJA", Silhouette::Sport, {60, 150, 70}, {88, 160, 24}}, 480, 360, false},
        {PromotionBanner{"BACK TO SCHOOL", "DOWN 2999", {246, 134, 30}, {178, 52, 24}, Silhouette::Scooter}, 640, 800, false},
        {NewsPicture{"EVENT", {32, 98, 196}, {14, 34, 92}, 2}, 800, 450, false},
        {ReviewStandIn{}, 1280, 720, false},
    };
    for (const Case& c : cases) {
        Image image = draw(c.design);
        EXPECT_EQ(image.width, c.width) << design_key(c.design);
        EXPECT_EQ(image.height, c.height) << design_key(c.design);
        // Only the top left pixel is looked at. The logo must be fully transparent there; for the
        // others any alpha above zero passes.
        EXPECT_EQ(image.pixel(0, 0)[3] == 0, c.transparent_corners) << design_key(c.design);
        // A plain fill would give one colour, so more than 50 shows that something was drawn over
        // the background, though not what.
        EXPECT_GT(colours(image), 50u) << design_key(c.design);
    }
}

TEST(Designs, EqualDesignsShareAKeyAndAnyDifferenceChangesIt) {
    ModelPicture base{"HONDA", "CLICK", Silhouette::Scooter, {200, 30, 40}, {204, 0, 0}};
    ModelPicture other_body = base, other_family = base, other_look = base;
    // One step in one channel, 30 to 31, is the smallest possible change of colour and must still
    // give a new key.
    other_body.body.g = 31;
    other_family.family = "PCX";
    other_look.silhouette = Silhouette::Sport;
    EXPECT_EQ(design_key(base), design_key(ModelPicture(base)));
    std::set<std::string> keys;
    // The logo repeats the base's "HONDA" and its {204, 0, 0}, so the key has to depend on the
    // kind of design as well as on its values.
    for (const Design& d : {Design(base), Design(other_body), Design(other_family), Design(other_look),
                            Design(Logo{"HONDA", {204, 0, 0}}), Design(ReviewStandIn{})})
        keys.insert(design_key(d));
    // Six designs went in, and the set would drop any repeated key, so a smaller size means that
    // two of them collide.
    EXPECT_EQ(keys.size(), 6u);
}

}  // namespace
