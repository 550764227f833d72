// Which families and models the public catalogue shows: one at a time from form fields,
// or one status for many from a JSON list, all or none.
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue_admin/bulk_requests.hpp"
#include "catalogue_admin/routes.hpp"
#include "catalogue_admin/visibility.hpp"
#include "staff/auth.hpp"
#include "catalogue_admin/batch.hpp"
#include "web/endpoint.hpp"
#include "web/guard.hpp"
#include "web/input.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "log/log.hpp"

namespace catalogue_admin {

namespace {

constexpr std::string_view kMissingFields = "Missing required fields";
constexpr std::string_view kInvalidRequest = "Invalid request";
constexpr std::string_view kMissingParameters = "Missing parameters";

// A family as the bulk family endpoint tells families apart: the texts exactly as sent,
// trailing blanks and letter case included.
struct famKey {
    std::string b;
    std::string f;
    std::string s;
    auto operator<=>(const famKey&) const = default;
};

// What tells the two bulk endpoints apart.
struct BulkKind {
    std::string_view name;  // the route without "/api/", as the failure guard names it
    std::string_view word;  // "Family" or "Model" in the log lines
    const sql::Statement& (*statement)();
    sql::Params (*params)(const VisibilityEntry& entry, const std::string& status);
    // The family endpoint writes each family once, however many of its models are listed.
    bool once_per_family;
};

const BulkKind kFamilies{
    .name = "bulk_update_family_status",
    .word = "Family",
    .statement = catalogue_admin::family_status_upsert,
    .params = [](const VisibilityEntry& e, const std::string& status) {
        return catalogue_admin::upsert_params(catalogue_admin::FamilyKey{e.Brand, e.Fml, e.Serie}, status);
    },
    .once_per_family = true,
};

const BulkKind kModels{
    .name = "bulk_update_model_status",
    .word = "Model",
    .statement = [] () -> const sql::Statement& { return catalogue_admin::model_setting_upsert(catalogue_admin::ModelSetting::PdStatus); },
    // The technical name leads: it is the first key column of the model's row.
    .params = [](const VisibilityEntry& e, const std::string& status) {
        return catalogue_admin::upsert_params(catalogue_admin::ModelKey{e.Tech, e.Brand, e.Serie}, status);
    },
    .once_per_family = false,
};

void bulk_update(const web::App& app, const BulkKind& kind, const EntryProbe& probe, http::Request& request,
                 http::Response& response) {
    auto read = json::read<BulkVisibilityReq>(*request.body);
    if (!read.ok()) return web::plain_error(response, 400, kInvalidRequest);
    const BulkVisibilityReq& req = read.value;
    if (req.Status.empty() || req.Products.empty()) return web::plain_error(response, 400, kMissingParameters);
    logging::out("Bulk {} Visibility: Status={}, Count={}", kind.word, req.Status, req.Products.size());

    auto batch = catalogue_admin::Batch::begin(*app.db);
    if (!batch.ok()) return web::formatted_failure(response, batch.error().message);
    if (auto prepared = batch->prepare(kind.statement()); !prepared.ok()) {
        logging::out("❌ Prepare Error (Bulk {}): {}", kind.word, prepared.error());
        return web::formatted_prepare_failure(response, prepared.error().message);
    }

    std::set<famKey> written;
    for (std::size_t i = 0; i < req.Products.size(); ++i) {
        const VisibilityEntry& entry = req.Products[i];
        if (probe) probe(i);
        famKey family{entry.Brand, entry.Fml, entry.Serie};
        if (kind.once_per_family && written.contains(family)) continue;
        if (auto done = batch->exec(kind.params(entry, req.Status)); !done.ok()) {
            logging::out("❌ Bulk {} Update Error (UPSERT): {}", kind.word, done.error());
            return web::formatted_failure(response, done.error().message);  // the batch rolls back
        }
        if (kind.once_per_family) written.insert(std::move(family));
    }

    if (auto committed = batch->commit(); !committed.ok()) {
        logging::out("❌ Commit Error (Bulk {}): {}", kind.word, committed.error());
        return web::formatted_failure(response, committed.error().message);
    }
    web::formatted_success(response);
}

http::Handler bulk_handler(const web::App& app, const BulkKind& kind, EntryProbe probe) {
    return [&app, &kind, probe = std::move(probe)](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        web::guarded(kind.name, response, [&] { bulk_update(app, kind, probe, request, response); });
    };
}

}  // namespace

http::Handler update_family_status(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;
        catalogue_admin::FamilyKey family{form.value("BRAND_NO"), form.value("FML_NO"), form.value("SERIE_NO")};
        std::string status = form.value("NEW_STATUS");
        if (family.brand.empty() || family.fml.empty() || family.serie.empty() || status.empty())
            return web::plain_error(response, 400, kMissingFields);

        logging::out("Updating Family Status (UPSERT): Brand={}, Family={}, Serie={}, Status={}", family.brand,
                     family.fml, family.serie, status);
        auto written = catalogue_admin::upsert_family_status(*app.db, family, status);
        if (!written.ok()) {
            logging::out("❌ Update error (Family UPSERT): {}", written.error());
            return web::outcome(response, false, written.error().message);
        }
        web::outcome(response, true);
    };
}

http::Handler update_model_status(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;
        std::string brand = form.value("BRAND_NO");
        std::string fml = form.value("FML_NO");  // required and logged, though not part of the model's key
        std::string tech = form.value("PRODUCT_TECHNAME");
        std::string serie = form.value("SERIE_NO");
        std::string status = form.value("NEW_STATUS");
        if (brand.empty() || fml.empty() || tech.empty() || serie.empty() || status.empty())
            return web::plain_error(response, 400, kMissingFields);

        logging::out("Updating Model Status (UPSERT): Brand={}, Family={}, Tech={}, Serie={}, Status={}", brand, fml,
                     tech, serie, status);
        auto written =
            catalogue_admin::upsert_model_setting(*app.db, catalogue_admin::ModelSetting::PdStatus, {tech, brand, serie}, status);
        if (!written.ok()) {
            logging::out("❌ Update error (Model UPSERT): {}", written.error());
            return web::outcome(response, false, written.error().message);
        }
        web::outcome(response, true);
    };
}

http::Handler bulk_update_family_status(const web::App& app, EntryProbe probe) {
    return bulk_handler(app, kFamilies, std::move(probe));
}
http::Handler bulk_update_model_status(const web::App& app, EntryProbe probe) {
    return bulk_handler(app, kModels, std::move(probe));
}
http::Handler bulk_update_family_status(const web::App& app) { return bulk_handler(app, kFamilies, {}); }
http::Handler bulk_update_model_status(const web::App& app) { return bulk_handler(app, kModels, {}); }

}  // namespace catalogue_admin
