// The product type of catalogue models: one model from form fields, or one type for many
// models from a JSON list, all or none. A model's first type also shows it (PD_STATUS
// "O"); a model that already has a settings row keeps its status.
#include <string>
#include <string_view>

#include "catalogue_admin/routes.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "http/endpoint.hpp"
#include "log/log.hpp"
#include "text/text.hpp"
#include "web/reply.hpp"

namespace catalogue_admin {

namespace {

constexpr std::string_view kMissingParameters = "Missing required parameters";
constexpr std::string_view kInvalidRequestPrefix = "Invalid request: ";

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

}  // namespace

Change update_product_type(const web::Call& call, const web::FormInput& form) {
    ModelSettings model{.PRODUCT_TECHNAME = trimmed(form.value("tech")),
                        .BRAND_NO = trimmed(form.value("brand")),
                        .SERIE_NO = trimmed(form.value("serie")),
                        .PT_NO = trimmed(form.value("pt_no"))};
    const std::string fml = trimmed(form.value("fml"));  // required, though the type belongs to the model
    if (model.PRODUCT_TECHNAME.empty() || model.BRAND_NO.empty() || model.SERIE_NO.empty() || fml.empty() ||
        model.PT_NO.empty()) {
        throw http::Refusal(400, std::string(kMissingParameters));
    }

    auto written = upsert_model_setting(*call.app.db, ModelSetting::PtNo, model);
    if (!written.ok()) {
        logging::out("❌ Update Type Error (Upsert): {}", written.error());
        web::formatted_failure(call.response, written.error().message);
        return Change::none;
    }
    logging::out("✅ Updated type (UPSERT) for {} to {}", model.PRODUCT_TECHNAME, model.PT_NO);
    web::formatted_success(call.response);
    return Change::written;
}

void refuse_unreadable_types(const web::Call&, std::string_view error) {
    logging::out("❌ JSON Decode Error (Bulk Type): {}", error);
    throw http::Refusal(400, std::string(kInvalidRequestPrefix) + std::string(error));
}

Change bulk_update_product_type(const web::Call& call, const BulkProductTypeReq& request) {
    // The type code is stored as sent: one made of blanks passes.
    if (request.Products.empty() || request.PtNo.empty()) throw http::Refusal(400, std::string(kMissingParameters));

    auto tx = call.app.db->begin();
    if (!tx.ok()) {
        logging::out("❌ Transaction Begin Error: {}", tx.error());
        web::formatted_failure(call.response, tx.error().message);
        return Change::none;
    }
    auto prepared = tx.value().prepare(model_setting_upsert(ModelSetting::PtNo));
    if (!prepared.ok()) {
        (void)tx.value().rollback();
        logging::out("❌ Prepare Statement Error: {}", prepared.error());
        web::formatted_failure(call.response, prepared.error().message);
        return Change::none;
    }
    // Entries are neither checked for empty values nor de-duplicated. The first failure
    // ends the request: the transaction closes the statement and undoes the entries before.
    for (const ProductTypeEntry& entry : request.Products) {
        const ModelSettings model{.PRODUCT_TECHNAME = trimmed(entry.Tech),
                                  .BRAND_NO = trimmed(entry.Brand),
                                  .SERIE_NO = trimmed(entry.Serie),
                                  .PT_NO = request.PtNo};
        if (auto done = prepared.value().exec(model); !done.ok()) {
            (void)tx.value().rollback();
            logging::out("❌ Bulk Update Exec Error: {}", done.error());
            web::formatted_failure(call.response, done.error().message);
            return Change::none;
        }
    }
    if (auto committed = tx.value().commit(); !committed.ok()) {
        logging::out("❌ Transaction Commit Error: {}", committed.error());
        web::formatted_failure(call.response, committed.error().message);
        return Change::none;
    }
    logging::out("✅ Bulk updated type (UPSERT) for {} products to {}", request.Products.size(), request.PtNo);
    web::formatted_success(call.response);
    return Change::written;
}

}  // namespace catalogue_admin
