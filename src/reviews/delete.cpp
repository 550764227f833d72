// "/api/product_review/delete": removes one review for good.
#include "log/log.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"
#include "sql/pool.hpp"
#include "web/reply.hpp"

namespace reviews {

namespace {

constexpr std::string_view kDeleteFailed = "ไม่สามารถลบข้อมูลได้";

}  // namespace

void delete_review(const web::Call& call, const DeleteRequest& request) {
    auto deleted = call.app.db->exec(sql_text::kReviewDelete, request);
    if (!deleted.ok()) {
        logging::out("❌ Error deleting product review {}: {}", request.id, deleted.error());
        return web::outcome(call.response, false, kDeleteFailed);
    }
    web::outcome(call.response, true);
}

}  // namespace reviews
