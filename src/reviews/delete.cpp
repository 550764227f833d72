// "/api/product_review/delete": removes one review for good.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

namespace {

struct DeleteRequest {
    std::int64_t id = 0;
};
TARVO_RECORD(DeleteRequest, id)

constexpr std::string_view kDeleteFailed = "ไม่สามารถลบข้อมูลได้";

}  // namespace

http::Handler review_delete(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = json::read<DeleteRequest>(*request.body);
        if (!read.ok()) return web::plain_error(response, 400, "Invalid request");
        const std::int64_t id = read.value.id;

        auto deleted = app.db->exec(sql_text::kReviewDelete, {id});
        if (!deleted.ok()) {
            logging::out("❌ Error deleting product review {}: {}", id, deleted.error());
            return web::outcome(response, false, kDeleteFailed);
        }
        web::outcome(response, true);
    };
}

}  // namespace reviews
