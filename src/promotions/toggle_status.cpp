// "/api/promotion/toggle-status": sets an entry's publication state to the one sent.
#include "core/auth.hpp"
#include "core/endpoint.hpp"
#include "core/json_reader.hpp"
#include "core/reply.hpp"
#include "log/log.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"

namespace promotions {

namespace {

struct ToggleRequest {
    std::int64_t id = 0;
    std::string status;
};
TARVO_RECORD(ToggleRequest, id, status)

bool is_publication_state(std::string_view state) { return state == "O" || state == "C"; }

}  // namespace

http::Handler promotion_toggle_status(const core::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!core::endpoint_check(app, request, response)) return;
        if (!core::require_post_json_first(request, response)) return;
        auto read = core::read_json<ToggleRequest>(*request.body);
        if (!read.ok()) return core::outcome(response, false, "Invalid request", 400);
        const ToggleRequest& toggle = read.value;
        if (!is_publication_state(toggle.status)) return core::outcome(response, false, "Invalid status value");

        auto updated = app.db->exec(sql_text::kStateUpdate, {toggle.status, toggle.id});
        if (!updated.ok()) {
            logging::out("❌ Error toggling promotion status: {}", updated.error());
            return core::outcome(response, false, "Database error");
        }
        logging::out("✅ Toggled promotion {} to status {}", toggle.id, toggle.status);
        core::outcome(response, true);
    };
}

}  // namespace promotions
