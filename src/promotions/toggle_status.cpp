// "/api/promotion/toggle-status": sets an entry's publication state to the one sent.
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"

namespace promotions {

void toggle_entry(const web::Call& call, const web::ToggleRequest& toggle) {
    web::toggle_publication(call, toggle, sql_text::kStateUpdate, "promotion");
}

}  // namespace promotions
