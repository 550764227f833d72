#include "web/publication_toggle.hpp"

#include <cstdint>
#include <string>

#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "reflect/record.hpp"
#include "sql/pool.hpp"

namespace web {
namespace {

struct ToggleRequest {
    std::int64_t id = 0;
    std::string status;
};
TARVO_RECORD(ToggleRequest, id, status)

bool is_publication_state(std::string_view state) { return state == "O" || state == "C"; }

}  // namespace

http::Handler publication_toggle(const App& app, const sql::Statement& update_state, std::string_view subject) {
    return [&app, &update_state, subject = std::string(subject)](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!require_post_json_first(request, response)) return;
        auto read = json::read<ToggleRequest>(*request.body);
        if (!read.ok()) return outcome(response, false, "Invalid request", 400);
        const ToggleRequest& toggle = read.value;
        if (!is_publication_state(toggle.status)) return outcome(response, false, "Invalid status value");

        auto updated = app.db->exec(update_state, {toggle.status, toggle.id});
        if (!updated.ok()) {
            logging::out("❌ Error toggling {} status: {}", subject, updated.error());
            return outcome(response, false, "Database error");
        }
        logging::out("✅ Toggled {} {} to status {}", subject, toggle.id, toggle.status);
        outcome(response, true);
    };
}

}  // namespace web
