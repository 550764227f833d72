// The Thai texts of the demo's promotions, news items and product reviews.
#pragma once

#include "pictures/designs.hpp"

#include <vector>

namespace demo {

struct PromotionText {
    const char* name;      // the title staff typed
    const char* headline;  // the banner's big letters
    const char* subline;
    demo_pictures::Color from, to;
    demo_pictures::Silhouette look;
    const char* upload;  // the picture's file name on the staff member's computer
};

struct NewsText {
    const char* group;  // PN_STATUS
    const char* type;   // PN_TYPE
    const char* name;
    const char* summary;
    std::vector<const char*> details;  // up to four
    int pictures;                      // 0 to 4
};

struct ReviewText {
    const char* type;
    const char* name;
    const char* detail;
};

const std::vector<PromotionText>& promotion_texts();
const std::vector<NewsText>& news_texts();
const std::vector<ReviewText>& review_texts();

}  // namespace demo
