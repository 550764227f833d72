// "/api/product_review/update": changes a review's texts, type and status and records
// the session's user as its last editor; author, date and time stay.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "reviews/review_form.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

namespace {

constexpr std::string_view kUpdated = "แก้ไขข้อมูลเรียบร้อยแล้ว";
constexpr std::string_view kUpdateFailed = "เกิดข้อผิดพลาดในการแก้ไขข้อมูล";

}  // namespace

http::Handler review_update(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;

        // The id goes to the database as sent: the database's conversion decides what
        // counts as a number, and a text that is none fails the statement.
        const std::string id = form.value("PR_ID");
        // A text the database cannot hold is refused here, in words staff can act on.
        const ReviewTexts texts = review_texts(form);
        if (auto problem = review_problem(form, texts); !problem.empty()) {
            return web::outcome(response, false, problem);
        }
        const sql::Params params{
            texts.PR_NAME,
            texts.PR_DETAIL,
            texts.PR_URL,
            texts.PR_STATUS,
            texts.PR_TYPE,
            staff::session_user_name(app, request),
            id,
        };
        auto updated = app.db->exec(sql_text::kReviewUpdate, params);
        if (!updated.ok()) {
            logging::out("❌ Error updating product review {}: {}", id, updated.error());
            return web::outcome(response, false, kUpdateFailed);
        }
        web::outcome(response, true, kUpdated);
    };
}

}  // namespace reviews
