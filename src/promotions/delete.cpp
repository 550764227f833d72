// "/api/promotion/delete": removes the listed entries in one transaction, all or none.
#include <fmt/format.h>

#include <vector>

#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "log/log.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"

namespace promotions {

namespace {

struct DeleteRequest {
    std::vector<std::int64_t> ids;
    std::int64_t id = 0;
};
TARVO_RECORD(DeleteRequest, ids, id)

// The list wins; the single id stands in only when the list is empty.
std::vector<std::int64_t> ids_to_delete(const DeleteRequest& request) {
    if (!request.ids.empty()) return request.ids;
    if (request.id != 0) return {request.id};
    return {};
}

}  // namespace

http::Handler promotion_delete(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post_json_first(request, response)) return;
        auto read = json::read<DeleteRequest>(*request.body);
        if (!read.ok()) return web::outcome(response, false, "Invalid request", 400);
        const std::vector<std::int64_t> ids = ids_to_delete(read.value);
        if (ids.empty()) return web::outcome(response, false, "No IDs provided");

        auto tx = app.db->begin();
        if (!tx.ok()) {
            logging::out("❌ Error starting transaction: {}", tx.error());
            return web::outcome(response, false, "Database error");
        }
        for (std::int64_t id : ids) {
            auto deleted = tx.value().exec(sql_text::kEntryDelete, {id});
            if (!deleted.ok()) {
                logging::out("❌ Error deleting promotion {}: {}", id, deleted.error());
                // Nothing of the request may stay deleted; the transaction's end would
                // roll back as well, this makes it happen before the reply.
                (void)tx.value().rollback();
                return web::outcome(response, false, fmt::format("Error deleting ID {}", id));
            }
        }
        if (auto committed = tx.value().commit(); !committed.ok()) {
            logging::out("❌ Error committing transaction: {}", committed.error());
            return web::outcome(response, false, "Database error during commit");
        }
        logging::out("✅ Deleted promotions: {}", logging::list(ids));
        web::outcome(response, true);
    };
}

}  // namespace promotions
