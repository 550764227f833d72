// The action that opens or closes one entry (a promotion, a news item, a review): JSON
// {"id", "status"}, only "O" or "C", one UPDATE, every reply an outcome object (the route
// declares it json_first).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reflect/record.hpp"
#include "sql/statement.hpp"
#include "web/call.hpp"

namespace web {

struct ToggleRequest {
    std::int64_t id = 0;
    std::string status;
};
TARVO_RECORD(ToggleRequest, id, status)

// update_state takes @status and @id. subject names the entry in the log lines:
// "✅ Toggled <subject> 7 to status C", "❌ Error toggling <subject> status: …".
void toggle_publication(const Call& call, const ToggleRequest& toggle, const sql::Statement& update_state,
                        std::string_view subject);

}  // namespace web
