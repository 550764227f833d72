// The texts of the review form as the save and update endpoints store them, and the Thai
// message for a text its column cannot hold.
#pragma once

#include <string>
#include <string_view>

#include "reflect/record.hpp"
#include "result/result.hpp"
#include "web/input.hpp"

namespace reviews {

struct ReviewTexts {
    std::string PR_NAME;  // a one-line title: direction controls dropped (text::one_line)
    std::string PR_DETAIL;
    std::string PR_URL;
    std::string PR_STATUS;
    std::string PR_TYPE;
};

// A new review's row (reviews.insert).
struct NewReview {
    std::string PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE;
    std::string US_NAME;
    std::string PR_DATE;  // "YYYY-MM-DD"
    std::string PR_TIME;  // "HH:MM:SS"
};
TARVO_RECORD(NewReview, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAME, PR_DATE, PR_TIME)

// A change of a review (reviews.update): the id as the form sent it.
struct ReviewChange {
    std::string PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE;
    std::string US_NAMEEDIT;
    std::string PR_ID;
};
TARVO_RECORD(ReviewChange, PR_NAME, PR_DETAIL, PR_URL, PR_STATUS, PR_TYPE, US_NAMEEDIT, PR_ID)

// The form's texts, otherwise as sent (untrimmed, a missing one empty); or, in words staff
// can act on, why they cannot be stored: bytes that are no UTF-8 text anywhere in the
// form, or a text longer than its column holds, counted as SQL Server counts it (UTF-16
// code units, an emoji two).
tarvo::Result<ReviewTexts> review_texts(const web::FormInput& form);

}  // namespace reviews
