// The endpoint that opens or closes one entry (a promotion, a news item, a review): JSON
// {"id", "status"}, only "O" or "C", one UPDATE, every reply an outcome object.
#pragma once

#include <string_view>

#include "web/app.hpp"
#include "http/router.hpp"
#include "sql/statement.hpp"

namespace web {

// update_state takes @p1 the state and @p2 the id. subject names the entry in the log
// lines: "✅ Toggled <subject> 7 to status C", "❌ Error toggling <subject> status: …".
http::Handler publication_toggle(const App& app, const sql::Statement& update_state, std::string_view subject);

}  // namespace web
