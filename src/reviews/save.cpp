// "/api/product_review/save": adds a review with the form's texts, the session's user as
// author and the server's clock as creation date and time.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "rendering/thai_date.hpp"
#include "reviews/review_form.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

namespace {

constexpr std::string_view kSaved = "บันทึกข้อมูลรีวิวเสร็จเรียบร้อยแล้ว";
constexpr std::string_view kSaveFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

}  // namespace

http::Handler review_save(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        // A body that cannot be read must not turn into a review with empty texts.
        auto read = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;
        // A text the database cannot hold is refused here, in words staff can act on.
        const ReviewTexts texts = review_texts(form);
        if (auto problem = review_problem(form, texts); !problem.empty()) {
            return web::outcome(response, false, problem);
        }

        const std::tm now = app.local_now();
        const sql::Params params{
            texts.PR_NAME,
            texts.PR_DETAIL,
            texts.PR_URL,
            texts.PR_STATUS,
            texts.PR_TYPE,
            staff::session_user_name(app, request),
            rendering::storage_date(now),
            rendering::storage_time(now),
        };
        auto saved = app.db->exec(sql_text::kReviewInsert, params);
        if (!saved.ok()) {
            logging::out("❌ Error saving product review: {}", saved.error());
            return web::outcome(response, false, kSaveFailed);
        }
        web::outcome(response, true, kSaved);
    };
}

}  // namespace reviews
