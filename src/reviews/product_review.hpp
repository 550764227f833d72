// One product review as the back-office list and the home page hand it to the templates.
#pragma once

#include <cstdint>
#include <string>

#include "reflect/record.hpp"

namespace reviews {

// A row of NEWPXR_PRODUCT_REVIEW with its author's first name and its type's name.
// PR_DATE and PR_TIME hold the texts already formatted for display; PR_IMG and PR_YT_ID
// are filled by the home page only, which leaves the author fields empty.
struct ProductReview {
    std::int64_t PR_ID = 0;
    std::string PR_NAME;
    std::string PR_DETAIL;
    std::string PR_URL;
    std::string PR_IMG;
    std::string PR_YT_ID;
    std::string PR_STATUS;
    std::string US_NAME;
    std::string PR_DATE;
    std::string PR_TIME;
    std::string PR_TYPE;
    std::string PNT_TYPENAME;
    std::string US_NAMEEDIT;
    std::string FNAME;
};
TARVO_RECORD(ProductReview, PR_ID, PR_NAME, PR_DETAIL, PR_URL, PR_IMG, PR_YT_ID, PR_STATUS, US_NAME, PR_DATE,
             PR_TIME, PR_TYPE, PNT_TYPENAME, US_NAMEEDIT, FNAME)

}  // namespace reviews
