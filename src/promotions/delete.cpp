// "/api/promotion/delete": removes the listed entries in one transaction, all or none.
#include <fmt/format.h>

#include <vector>

#include "log/log.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"
#include "sql/pool.hpp"
#include "web/reply.hpp"

namespace promotions {

namespace {

// One entry (promotions.entry_delete).
struct EntryKey {
    std::int64_t PN_ID = 0;
};
TARVO_RECORD(EntryKey, PN_ID)

// The list wins; the single id stands in only when the list is empty.
std::vector<std::int64_t> ids_to_delete(const DeleteRequest& request) {
    if (!request.ids.empty()) return request.ids;
    if (request.id != 0) return {request.id};
    return {};
}

}  // namespace

void delete_entries(const web::Call& call, const DeleteRequest& request) {
    const std::vector<std::int64_t> ids = ids_to_delete(request);
    if (ids.empty()) return web::outcome(call.response, false, "No IDs provided");

    auto tx = call.app.db->begin();
    if (!tx.ok()) {
        logging::out("❌ Error starting transaction: {}", tx.error());
        return web::outcome(call.response, false, "Database error");
    }
    for (std::int64_t id : ids) {
        auto deleted = tx.value().exec(sql_text::kEntryDelete, EntryKey{id});
        if (!deleted.ok()) {
            logging::out("❌ Error deleting promotion {}: {}", id, deleted.error());
            // Nothing of the request may stay deleted; the transaction's end would roll
            // back as well, this makes it happen before the reply.
            (void)tx.value().rollback();
            return web::outcome(call.response, false, fmt::format("Error deleting ID {}", id));
        }
    }
    if (auto committed = tx.value().commit(); !committed.ok()) {
        logging::out("❌ Error committing transaction: {}", committed.error());
        return web::outcome(call.response, false, "Database error during commit");
    }
    logging::out("✅ Deleted promotions: {}", logging::list(ids));
    web::outcome(call.response, true);
}

}  // namespace promotions
