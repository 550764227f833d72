/*
 * Checks the wanted state, runs the caller's UPDATE with the request record as its parameters,
 * then logs and answers the result. The statement and the subject come from the caller, so the
 * same steps serve different kinds of entry.
 */
#include "web/publication_toggle.hpp"

#include "log/log.hpp"
#include "sql/pool.hpp"
#include "web/reply.hpp"

namespace web {
namespace {

bool is_publication_state(std::string_view state) { return state == "O" || state == "C"; }

}  // namespace

void toggle_publication(const Call& call, const ToggleRequest& toggle, const sql::Statement& update_state,
                        std::string_view subject) {
    if (!is_publication_state(toggle.status)) return outcome(call.response, false, "Invalid status value");
    auto updated = call.app.db->exec(update_state, toggle);
    if (!updated.ok()) {
        logging::out("❌ Error toggling {} status: {}", subject, updated.error());
        // The database's own error text goes to the log alone; the client gets this fixed message.
        return outcome(call.response, false, "Database error");
    }
    logging::out("✅ Toggled {} {} to status {}", subject, toggle.id, toggle.status);
    outcome(call.response, true);
}

}  // namespace web
