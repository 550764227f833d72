// "/api/product_review/delete": removes one review for good.
#include "core/auth.hpp"
#include "core/endpoint.hpp"
#include "core/json_reader.hpp"
#include "core/reply.hpp"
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

// The handler keeps a reference to app, which must outlive it. Each check returns at once on
// failure, so the statement runs only for a POST whose body was read.
http::Handler review_delete(const core::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!core::endpoint_check(app, request, response)) return;
        if (!core::require_post(request, response)) return;
        auto read = core::read_json<DeleteRequest>(*request.body);
        if (!read.ok()) return core::plain_error(response, 400, "Invalid request");
        const std::int64_t id = read.value.id;

        // A DELETE that matches no row is no error in SQL, so deleting the same id again also
        // reports success.
        auto deleted = app.db->exec(reviews_sql::kReviewDelete, {id});
        if (!deleted.ok()) {
            // The database's message goes to the log; the client gets only the fixed text.
            logging::out("❌ Error deleting product review {}: {}", id, deleted.error());
            return core::outcome(response, false, kDeleteFailed);
        }
        core::outcome(response, true);
    };
}

}  // namespace reviews
