// "/api/product_review/toggle-status": shows ("O") or hides ("C") a review on the home
// page. Every reply, refusals included, is an outcome object.
#include "core/auth.hpp"
#include "core/endpoint.hpp"
#include "core/json_reader.hpp"
#include "core/reply.hpp"
#include "log/log.hpp"
#include "reviews/reviews_sql.hpp"
#include "reviews/routes.hpp"

namespace reviews {

namespace {

struct ToggleRequest {
    std::int64_t id = 0;
    std::string status;
};
TARVO_RECORD(ToggleRequest, id, status)

bool is_publication_state(std::string_view status) { return status == "O" || status == "C"; }

}  // namespace

http::Handler review_toggle_status(const core::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!core::endpoint_check(app, request, response)) return;
        if (!core::require_post_json_first(request, response)) return;
        auto read = core::read_json<ToggleRequest>(*request.body);
        if (!read.ok()) return core::outcome(response, false, "Invalid request", 400);
        const ToggleRequest& toggle = read.value;
        if (!is_publication_state(toggle.status)) return core::outcome(response, false, "Invalid status value");

        auto updated = app.db->exec(reviews_sql::kReviewStatus, {toggle.status, toggle.id});
        if (!updated.ok()) {
            logging::out("❌ Error toggling product review status: {}", updated.error());
            return core::outcome(response, false, "Database error");
        }
        logging::out("✅ Toggled product review {} to status {}", toggle.id, toggle.status);
        core::outcome(response, true);
    };
}

}  // namespace reviews
