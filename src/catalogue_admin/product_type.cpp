// The product type of catalogue models: one model from form fields, or one type for many
// models from a JSON list, all or none. A model's first type also shows it (PD_STATUS
// "O"); a model that already has a settings row keeps its status.
#include <string>
#include <string_view>

#include "catalogue_admin/bulk_requests.hpp"
#include "catalogue_admin/routes.hpp"
#include "staff/auth.hpp"
#include "catalogue_admin/batch.hpp"
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "log/log.hpp"
#include "text/text.hpp"

namespace catalogue_admin {

namespace {

constexpr std::string_view kMissingParameters = "Missing required parameters";
constexpr std::string_view kInvalidRequestPrefix = "Invalid request: ";

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

}  // namespace

http::Handler update_product_type(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = web::FormInput::read(request, web::kFieldsMultipartBudget, web::FormBody::any, app.upload_limit);
        if (!read.ok()) return web::answer_read_failure(response, read, app.upload_limit);
        const web::FormInput& form = read.input;
        catalogue_admin::ModelKey model{trimmed(form.value("tech")), trimmed(form.value("brand")), trimmed(form.value("serie"))};
        std::string fml = trimmed(form.value("fml"));  // required, though the type belongs to the model
        std::string pt_no = trimmed(form.value("pt_no"));
        if (model.tech.empty() || model.brand.empty() || model.serie.empty() || fml.empty() || pt_no.empty())
            return web::plain_error(response, 400, kMissingParameters);

        auto written = catalogue_admin::upsert_model_setting(*app.db, catalogue_admin::ModelSetting::PtNo, model, pt_no);
        if (!written.ok()) {
            logging::out("❌ Update Type Error (Upsert): {}", written.error());
            return web::formatted_failure(response, written.error().message);
        }
        logging::out("✅ Updated type (UPSERT) for {} to {}", model.tech, pt_no);
        web::formatted_success(response);
    };
}

http::Handler bulk_update_product_type(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post(request, response)) return;
        auto read = json::read<BulkProductTypeReq>(*request.body);
        if (!read.ok()) {
            logging::out("❌ JSON Decode Error (Bulk Type): {}", read.error);
            return web::plain_error(response, 400, std::string(kInvalidRequestPrefix) + read.error);
        }
        const BulkProductTypeReq& req = read.value;
        // The type code is stored as sent: one made of blanks passes.
        if (req.Products.empty() || req.PtNo.empty()) return web::plain_error(response, 400, kMissingParameters);

        auto batch = catalogue_admin::Batch::begin(*app.db);
        if (!batch.ok()) {
            logging::out("❌ Transaction Begin Error: {}", batch.error());
            return web::formatted_failure(response, batch.error().message);
        }
        if (auto prepared = batch->prepare(catalogue_admin::model_setting_upsert(catalogue_admin::ModelSetting::PtNo)); !prepared.ok()) {
            (void)batch->rollback();
            logging::out("❌ Prepare Statement Error: {}", prepared.error());
            return web::formatted_failure(response, prepared.error().message);
        }
        // Entries are neither checked for empty values nor de-duplicated.
        auto failed = batch->exec_each(req.Products, [&](const ProductTypeEntry& e) {
            return catalogue_admin::upsert_params(catalogue_admin::ModelKey{trimmed(e.Tech), trimmed(e.Brand), trimmed(e.Serie)}, req.PtNo);
        });
        if (failed) {
            (void)batch->rollback();
            logging::out("❌ Bulk Update Exec Error: {}", failed->error);
            return web::formatted_failure(response, failed->error.message);
        }
        if (auto committed = batch->commit(); !committed.ok()) {
            logging::out("❌ Transaction Commit Error: {}", committed.error());
            return web::formatted_failure(response, committed.error().message);
        }
        logging::out("✅ Bulk updated type (UPSERT) for {} products to {}", req.Products.size(), req.PtNo);
        web::formatted_success(response);
    };
}

}  // namespace catalogue_admin
