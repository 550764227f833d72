// "/api/promotion/toggle-status": sets an entry's publication state to the one sent.
#include "web/publication_toggle.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"

namespace promotions {

http::Handler promotion_toggle_status(const web::App& app) {
    return web::publication_toggle(app, sql_text::kStateUpdate, "promotion");
}

}  // namespace promotions
