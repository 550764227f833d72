// The demo's pictures: brand logos, model pictures, promotion banners, news pictures and
// the site's stand-in review picture. Each design is a small value; equal designs draw
// equal pictures, so one drawing serves every file that shows the same thing.
#pragma once

#include "image.hpp"

#include <string>
#include <variant>

namespace demo_pictures {

// The side view of a motorcycle that a model picture shows.
enum class Silhouette { Scooter, Underbone, Sport, Naked, Electric };

struct Logo {
    std::string name;  // drawn in capitals
    Color color;
};

struct ModelPicture {
    std::string brand;   // drawn in the brand colour above the bike
    std::string family;  // drawn small below it
    Silhouette silhouette;
    Color body;
    Color brand_color;
};

struct PromotionBanner {
    std::string headline;  // big letters: "DOWN 0", "0% 12 M"
    std::string subline;   // small letters: a brand or a model
    Color from, to;        // background gradient
    Silhouette silhouette;
};

struct NewsPicture {
    std::string label;  // "EVENT", "SERVICE", …
    Color from, to;
    int motif;          // which arrangement of shapes
};

struct ReviewStandIn {};

using Design = std::variant<Logo, ModelPicture, PromotionBanner, NewsPicture, ReviewStandIn>;

// A text that differs between designs that draw differently: the drawing cache's key.
std::string design_key(const Design& design);

Image draw(const Design& design);

}  // namespace demo_pictures
