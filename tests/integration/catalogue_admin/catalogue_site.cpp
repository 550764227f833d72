// The catalogue administration's test site.
#include "catalogue_site.hpp"

#include <fmt/format.h>

#include "catalogue_admin/visibility.hpp"
#include "route_table.hpp"
#include "routes.hpp"
#include "staff/auth.hpp"

namespace catalogue_admin_testing {

namespace {

// A bulk visibility action with the test's probe, in the chain the route table gives it.
template <class Action>
web::Chain probed(std::string name, Action action, const std::function<void(std::size_t)>& probe) {
    // The session check is outermost, then the failure guard, then the JSON reading around the
    // action. The action is copied into the handler but the probe is held by reference: a test may
    // set it after the route is added, and it must live as long as the route.
    return staff::only_staff(web::guarded(
        std::move(name), web::json<catalogue_admin::BulkVisibilityReq>(
                             [action, &probe](const web::Call& call, const catalogue_admin::BulkVisibilityReq& req) {
                                 (void)action(call, req, [&probe](std::size_t entry) {
                                     // The probe is empty until a test sets one, and calling an
                                     // empty std::function throws.
                                     if (probe) probe(entry);
                                 });
                             })));
}

}  // namespace

// Adds the site's own routes, then two more paths that run the bulk actions with the test's probe,
// and last the triggers that record writes. Nothing is served yet: the site starts with the first
// client. reader_ takes its pool from site_, so site_ must be constructed first.
CatalogueSite::CatalogueSite() : reader_(site_.db().pool()) {
    site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
    using Probed = catalogue_admin::Change (*)(const web::Call&, const catalogue_admin::BulkVisibilityReq&,
                                               const catalogue_admin::EntryProbe&);
    // The cast selects the form of the action that takes an EntryProbe; the template could not
    // deduce its Action type from an overloaded name.
    site_.router().post(std::string(kProbedFamilies),
                        site::bind(site_.app(), probed("bulk_update_family_status",
                                                       static_cast<Probed>(catalogue_admin::bulk_update_family_status),
                                                       probe_)));
    // Both probed routes refer to the same probe_, so a test sets one probe whichever path it
    // posts to.
    site_.router().post(std::string(kProbedModels),
                        site::bind(site_.app(), probed("bulk_update_model_status",
                                                       static_cast<Probed>(catalogue_admin::bulk_update_model_status),
                                                       probe_)));

    // Every row written to the settings tables leaves a mark here (in the same transaction).
    site_.db().run(
        "CREATE TABLE CONFIG.test_writes (what TEXT);"
        "CREATE TRIGGER CONFIG.test_model_insert AFTER INSERT ON NEWPXR_PRODUCTDATAUPDATE BEGIN"
        "  INSERT INTO test_writes VALUES ('model insert ' || NEW.PRODUCT_TECHNAME); END;"
        "CREATE TRIGGER CONFIG.test_model_update AFTER UPDATE ON NEWPXR_PRODUCTDATAUPDATE BEGIN"
        "  INSERT INTO test_writes VALUES ('model update ' || NEW.PRODUCT_TECHNAME); END;"
        "CREATE TRIGGER CONFIG.test_family_insert AFTER INSERT ON NEWPXR_PRODUCTDATAUPDATE_FML BEGIN"
        "  INSERT INTO test_writes VALUES ('family insert ' || NEW.FML_NO); END;"
        "CREATE TRIGGER CONFIG.test_family_update AFTER UPDATE ON NEWPXR_PRODUCTDATAUPDATE_FML BEGIN"
        "  INSERT INTO test_writes VALUES ('family update ' || NEW.FML_NO); END;");
}

// Starts the site on first use and only once. The request helpers all come through here, so a test
// can still arrange the application before its first request.
testing_support::Client CatalogueSite::client() {
    if (!started_) {
        site_.start();
        started_ = true;
    }
    return site_.client();
}

// Without a header list the request carries a logged-in session; the overload with headers sends
// just those given, so an empty list means no session. The JSON and multipart helpers work the
// same way.
Reply CatalogueSite::post_form(std::string_view path, const HeaderList& fields) {
    return post_form(path, fields, site_.logged_in());
}
Reply CatalogueSite::post_form(std::string_view path, const HeaderList& fields, const HeaderList& headers) {
    return client().post(path, "application/x-www-form-urlencoded", testing_support::form_encode(fields), headers);
}
Reply CatalogueSite::post_json(std::string_view path, std::string_view body) {
    return post_json(path, body, site_.logged_in());
}
Reply CatalogueSite::post_json(std::string_view path, std::string_view body, const HeaderList& headers) {
    return client().post(path, "application/json", body, headers);
}
Reply CatalogueSite::post_multipart(std::string_view path, const MultipartBuilder& form) {
    return post_multipart(path, form, site_.logged_in());
}
Reply CatalogueSite::post_multipart(std::string_view path, const MultipartBuilder& form, const HeaderList& headers) {
    // Type and body must come from the same builder, since the content type names the boundary
    // that separates the body's parts.
    return client().post(path, form.content_type(), form.body(), headers);
}
Reply CatalogueSite::post(std::string_view path, std::string_view content_type, std::string_view body,
                          const HeaderList& headers) {
    return client().post(path, content_type, body, headers);
}
Reply CatalogueSite::request(std::string_view method, std::string_view path, const HeaderList& headers) {
    return client().request(method, path, headers);
}

// Gives each row as one line, its columns joined by "|". It reads through reader_ and not through
// the application's pool, so it still works after a test has replaced that pool.
std::vector<std::string> CatalogueSite::rows(std::string_view select) {
    auto result = reader_->query("", select);
    // ADD_FAILURE does not leave the function, hence the second check below. The test is already
    // marked failed, so the empty result cannot pass for an empty table.
    if (!result.ok()) ADD_FAILURE() << result.error().message;
    std::vector<std::string> out;
    if (!result.ok()) return out;
    for (const sql::Row& row : result.value()) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) line += "|";
            // A null shows as "∅" and an empty text as nothing: "HON" and a null give "HON|∅",
            // "HON" and an empty text give "HON|".
            line += row.is_null(c) ? "∅" : row.text(c);
        }
        out.push_back(std::move(line));
    }
    return out;
}

// In rowid order an updated row keeps its place, so a test can tell a changed row from an added
// one.
std::vector<std::string> CatalogueSite::models() {
    return rows(
        "SELECT PRODUCT_TECHNAME, BRAND_NO, SERIE_NO, PT_NO, PD_STATUS, PD_IMG FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE "
        "ORDER BY rowid");
}

std::vector<std::string> CatalogueSite::families() {
    return rows("SELECT BRAND_NO, FML_NO, SERIE_NO, FML_STATUS FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML ORDER BY rowid");
}

// Rows arranged here fire the triggers too, so their marks are cleared to leave writes() with the
// requests' own. Marks of earlier requests go with them.
void CatalogueSite::given(std::string_view sql) {
    site_.db().run(sql);
    site_.db().run("DELETE FROM CONFIG.test_writes");
}

// The marks in the order they were made, such as "model insert NF110". An update leaves one even
// when it sets the value a row already had; a delete leaves none.
std::vector<std::string> CatalogueSite::writes() { return rows("SELECT what FROM CONFIG.test_writes ORDER BY rowid"); }

// Makes the insert of a matching row fail; updates are unaffected. For BRAND_NO and HON the
// trigger is fail_model_BRAND_NO, so a column can be used once per database. ABORT undoes the
// failing statement but keeps the transaction open, leaving earlier rows of a bulk request to the
// application. The texts go into the SQL as they are, so a single quote in them must already be
// doubled.
void CatalogueSite::fail_models_when(std::string_view column, std::string_view value) {
    site_.db().run(fmt::format(
        "CREATE TRIGGER CONFIG.fail_model_{0} BEFORE INSERT ON NEWPXR_PRODUCTDATAUPDATE WHEN NEW.{0} = '{1}' "
        "BEGIN SELECT RAISE(ABORT, '{2}'); END",
        column, value, kQuotedError));
}

// The trigger's name has a prefix of its own, so a family and a model failure can be set on the
// same column.
void CatalogueSite::fail_families_when(std::string_view column, std::string_view value) {
    site_.db().run(fmt::format(
        "CREATE TRIGGER CONFIG.fail_family_{0} BEFORE INSERT ON NEWPXR_PRODUCTDATAUPDATE_FML WHEN NEW.{0} = '{1}' "
        "BEGIN SELECT RAISE(ABORT, '{2}'); END",
        column, value, kQuotedError));
}

// Only the application's pool is pointed at the missing place. The test database stays as it was,
// and writes() can still show that nothing changed.
void CatalogueSite::unreachable_database() {
    sql::Config nowhere = site_.db().config();
    nowhere.server = (site_.db().folder() / "gone").string();
    site_.app().db = sql::Pool::open(nowhere).value();
}

// Takes the name without its schema. SQLite drops a table's triggers with it, so no marks come
// from it afterwards, and reading it with models() or families() fails the test.
void CatalogueSite::drop_table(std::string_view table) {
    site_.db().run(fmt::format("DROP TABLE CONFIG.{}", table));
    site_.app().db = site_.db().pool();
}

}  // namespace catalogue_admin_testing
