// "/api/product_review/update": changes a review's texts, type and status and records
// the session's user as its last editor; author, date and time stay.
#include "log/log.hpp"
#include "reviews/review_form.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"
#include "sql/pool.hpp"
#include "staff/auth.hpp"
#include "web/reply.hpp"

namespace reviews {

namespace {

constexpr std::string_view kUpdated = "แก้ไขข้อมูลเรียบร้อยแล้ว";
constexpr std::string_view kUpdateFailed = "เกิดข้อผิดพลาดในการแก้ไขข้อมูล";

}  // namespace

void update_review(const web::Call& call, const web::FormInput& form) {
    // A text the database cannot hold is refused here, in words staff can act on.
    const tarvo::Result<ReviewTexts> read = review_texts(form);
    if (!read) return web::outcome(call.response, false, read.error());
    const ReviewTexts& texts = read.value();
    // The id goes to the database as sent: the database's conversion decides what counts as
    // a number, and a text that is none fails the statement.
    const ReviewChange change{texts.PR_NAME, texts.PR_DETAIL, texts.PR_URL, texts.PR_STATUS, texts.PR_TYPE,
                              staff::session_user_name(call.app, call.request), form.value("PR_ID")};
    auto updated = call.app.db->exec(sql_text::kReviewUpdate, change);
    if (!updated.ok()) {
        logging::out("❌ Error updating product review {}: {}", change.PR_ID, updated.error());
        return web::outcome(call.response, false, kUpdateFailed);
    }
    web::outcome(call.response, true, kUpdated);
}

}  // namespace reviews
