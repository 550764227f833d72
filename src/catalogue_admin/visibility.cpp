// Which families and models the public catalogue shows: one at a time from form fields,
// or one status for many from a JSON list, all or none.
#include "catalogue_admin/visibility.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue_admin/routes.hpp"
#include "catalogue_admin/settings_upsert.hpp"
#include "http/endpoint.hpp"
#include "log/log.hpp"
#include "web/reply.hpp"

namespace catalogue_admin {

namespace {

constexpr std::string_view kMissingFields = "Missing required fields";
constexpr std::string_view kMissingParameters = "Missing parameters";

// A family as the bulk family endpoint tells families apart: the texts exactly as sent,
// trailing blanks and letter case included.
struct famKey {
    std::string b;
    std::string f;
    std::string s;
    // The default comparison goes through b, f and s in that order and gives std::set its
    // ordering. "A1" and "A1 " are two keys here although the upsert matches them to one row; both
    // are then written, the second updating the row of the first with the same status.
    auto operator<=>(const famKey&) const = default;
};

// What tells the two bulk endpoints apart.
struct BulkKind {
    std::string_view word;  // "Family" or "Model" in the log lines
    // A function rather than the statement itself, so the statement is fetched when a batch
    // prepares it and not while the constants below are being initialised.
    const sql::Statement& (*statement)();
    // Writes one entry with the prepared statement.
    sql::Result<std::int64_t> (*write)(sql::Prepared& statement, const VisibilityEntry& entry,
                                       const std::string& status);
    // The family endpoint writes each family once, however many of its models are listed.
    bool once_per_family;
};

const BulkKind kFamilies{
    .word = "Family",
    .statement = family_status_upsert,
    .write = [](sql::Prepared& statement, const VisibilityEntry& e, const std::string& status) {
        // Tech is left out because a family's row has no model in its key: entries that differ
        // only in Tech all lead to this same row.
        return statement.exec(FamilySettings{.BRAND_NO = e.Brand, .FML_NO = e.Fml, .SERIE_NO = e.Serie,
                                             .FML_STATUS = status});
    },
    .once_per_family = true,
};

const BulkKind kModels{
    .word = "Model",
    .statement = []() -> const sql::Statement& { return model_setting_upsert(ModelSetting::PdStatus); },
    .write = [](sql::Prepared& statement, const VisibilityEntry& e, const std::string& status) {
        // PT_NO and PD_IMG stay empty in the record, but the PdStatus statement has no marker for
        // them, so a model's stored type and picture are left as they are.
        return statement.exec(ModelSettings{.PRODUCT_TECHNAME = e.Tech, .BRAND_NO = e.Brand, .SERIE_NO = e.Serie,
                                            .PD_STATUS = status});
    },
    .once_per_family = false,
};

// Runs one prepared statement for each entry inside a single transaction and commits only after
// the last, so the list takes effect as a whole or not at all. Change::written is returned only
// after the commit; the caller can rely on Change::none meaning that a failure reply has already
// been set.
Change bulk_update(const web::Call& call, const BulkKind& kind, const BulkVisibilityReq& request,
                   const EntryProbe& probe) {
    // Refused before the transaction begins, so an empty list or status never takes a connection
    // or a lock.
    if (request.Status.empty() || request.Products.empty()) throw http::Refusal(400, std::string(kMissingParameters));
    logging::out("Bulk {} Visibility: Status={}, Count={}", kind.word, request.Status, request.Products.size());

    auto tx = call.app.db->begin();
    if (!tx.ok()) {
        web::formatted_failure(call.response, tx.error().message);
        return Change::none;
    }
    // Prepared on the transaction and not on the pool: the upsert needs its existence test and its
    // write under one lock, which here lasts until the commit of the whole batch.
    auto prepared = tx.value().prepare(kind.statement());
    if (!prepared.ok()) {
        logging::out("❌ Prepare Error (Bulk {}): {}", kind.word, prepared.error());
        web::formatted_prepare_failure(call.response, prepared.error().message);
        return Change::none;
    }

    // However this is left (a failure, or an exception that the failure guard answers), the
    // transaction closes the statement and then rolls back what was written.
    std::set<famKey> written;
    for (std::size_t i = 0; i < request.Products.size(); ++i) {
        const VisibilityEntry& entry = request.Products[i];
        // An empty probe tests false and is skipped. It runs ahead of the duplicate check, so it
        // sees the index of every entry reached, including those of a family already written.
        if (probe) probe(i);
        famKey family{entry.Brand, entry.Fml, entry.Serie};
        // Three models of one family followed by one of another make four entries but two writes.
        // The row is the same for the repeats and so is the status, so skipping them loses
        // nothing.
        if (kind.once_per_family && written.contains(family)) continue;
        // The first failure ends the batch: returning without a commit also undoes the entries
        // written before it.
        if (auto done = kind.write(prepared.value(), entry, request.Status); !done.ok()) {
            logging::out("❌ Bulk {} Update Error (UPSERT): {}", kind.word, done.error());
            web::formatted_failure(call.response, done.error().message);
            return Change::none;
        }
        // Comes last because the move empties the key. For models the set stays empty, and a model
        // listed twice is simply written twice.
        if (kind.once_per_family) written.insert(std::move(family));
    }

    // Success is reported only after this, since a commit can still fail when every single write
    // has gone through.
    if (auto committed = tx.value().commit(); !committed.ok()) {
        logging::out("❌ Commit Error (Bulk {}): {}", kind.word, committed.error());
        web::formatted_failure(call.response, committed.error().message);
        return Change::none;
    }
    web::formatted_success(call.response);
    return Change::written;
}

}  // namespace

// Checks the four form fields, then hands them to the pool's upsert, which opens and commits its
// own transaction. A database failure becomes a reply with its message, whereas missing input
// leaves as an exception.
Change update_family_status(const web::Call& call, const web::FormInput& form) {
    const FamilySettings family{.BRAND_NO = form.value("BRAND_NO"),
                                .FML_NO = form.value("FML_NO"),
                                .SERIE_NO = form.value("SERIE_NO"),
                                .FML_STATUS = form.value("NEW_STATUS")};
    if (family.BRAND_NO.empty() || family.FML_NO.empty() || family.SERIE_NO.empty() || family.FML_STATUS.empty()) {
        throw http::Refusal(400, std::string(kMissingFields));
    }

    logging::out("Updating Family Status (UPSERT): Brand={}, Family={}, Serie={}, Status={}", family.BRAND_NO,
                 family.FML_NO, family.SERIE_NO, family.FML_STATUS);
    // An ok result means the row is already committed, so there is nothing left to finish before
    // replying.
    auto written = upsert_family_status(*call.app.db, family);
    if (!written.ok()) {
        logging::out("❌ Update error (Family UPSERT): {}", written.error());
        web::outcome(call.response, false, written.error().message);
        return Change::none;
    }
    web::outcome(call.response, true);
    return Change::written;
}

Change update_model_status(const web::Call& call, const web::FormInput& form) {
    const ModelSettings model{.PRODUCT_TECHNAME = form.value("PRODUCT_TECHNAME"),
                              .BRAND_NO = form.value("BRAND_NO"),
                              .SERIE_NO = form.value("SERIE_NO"),
                              .PD_STATUS = form.value("NEW_STATUS")};
    const std::string fml = form.value("FML_NO");  // required and logged, though not part of the model's key
    // The family number is demanded here too, although the upsert below never receives it.
    if (model.BRAND_NO.empty() || fml.empty() || model.PRODUCT_TECHNAME.empty() || model.SERIE_NO.empty() ||
        model.PD_STATUS.empty()) {
        throw http::Refusal(400, std::string(kMissingFields));
    }

    logging::out("Updating Model Status (UPSERT): Brand={}, Family={}, Tech={}, Serie={}, Status={}", model.BRAND_NO,
                 fml, model.PRODUCT_TECHNAME, model.SERIE_NO, model.PD_STATUS);
    // The column chosen here must agree with the field filled above: PdStatus writes PD_STATUS and
    // ignores the empty PT_NO and PD_IMG.
    auto written = upsert_model_setting(*call.app.db, ModelSetting::PdStatus, model);
    if (!written.ok()) {
        logging::out("❌ Update error (Model UPSERT): {}", written.error());
        web::outcome(call.response, false, written.error().message);
        return Change::none;
    }
    web::outcome(call.response, true);
    return Change::written;
}

// The braces make an empty probe, so nothing runs between the entries.
Change bulk_update_family_status(const web::Call& call, const BulkVisibilityReq& request) {
    return bulk_update(call, kFamilies, request, {});
}
Change bulk_update_model_status(const web::Call& call, const BulkVisibilityReq& request) {
    return bulk_update(call, kModels, request, {});
}
Change bulk_update_family_status(const web::Call& call, const BulkVisibilityReq& request, const EntryProbe& probe) {
    return bulk_update(call, kFamilies, request, probe);
}
Change bulk_update_model_status(const web::Call& call, const BulkVisibilityReq& request, const EntryProbe& probe) {
    return bulk_update(call, kModels, request, probe);
}

}  // namespace catalogue_admin
