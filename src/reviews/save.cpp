// "/api/product_review/save": adds a review with the form's texts, the session's user as
// author and the server's clock as creation date and time.
#include "log/log.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/review_form.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"
#include "sql/pool.hpp"
#include "staff/auth.hpp"
#include "web/reply.hpp"

namespace reviews {

namespace {

constexpr std::string_view kSaved = "บันทึกข้อมูลรีวิวเสร็จเรียบร้อยแล้ว";
constexpr std::string_view kSaveFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

}  // namespace

void save_review(const web::Call& call, const web::FormInput& form) {
    // A text the database cannot hold is refused here, in words staff can act on.
    const tarvo::Result<ReviewTexts> read = review_texts(form);
    if (!read) return web::outcome(call.response, false, read.error());
    const ReviewTexts& texts = read.value();

    const std::tm now = call.app.local_now();
    const NewReview review{texts.PR_NAME,  texts.PR_DETAIL,
                           texts.PR_URL,   texts.PR_STATUS,
                           texts.PR_TYPE,  staff::session_user_name(call.app, call.request),
                           rendering::storage_date(now), rendering::storage_time(now)};
    auto saved = call.app.db->exec(sql_text::kReviewInsert, review);
    if (!saved.ok()) {
        logging::out("❌ Error saving product review: {}", saved.error());
        return web::outcome(call.response, false, kSaveFailed);
    }
    web::outcome(call.response, true, kSaved);
}

}  // namespace reviews
