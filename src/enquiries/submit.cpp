// "/api/enquiry": a visitor's enquiry from a model page or the general form. Public (no
// session), POST from the site's own pages only; every reply is JSON:
//   {"success":true,"message":…,"busy":false,"stamp":…}   stored; stamp: the form's next
//   {"success":true,"message":…,"busy":true,"stamp":…}    stored beyond the hourly ceiling
//                                                         (the form asks to call or use LINE)
//   {"success":false,"message":…,"errors":{"phone":…}}    422, the fields to correct
//   {"success":false,"message":…}                          400/403/409/429/500
#include "web/endpoint.hpp"
#include "web/input.hpp"
#include "json/writer.hpp"
#include "web/origin.hpp"
#include "web/reply.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/routes.hpp"
#include "enquiries/spam_guard.hpp"
#include "log/log.hpp"
#include "enquiries/enquiry_list.hpp"
#include "rendering/thai_date.hpp"

#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

namespace enquiries {

namespace {

constexpr std::string_view kThanks = "ได้รับข้อมูลของคุณแล้ว เจ้าหน้าที่จะติดต่อกลับโดยเร็วที่สุด";
constexpr std::string_view kCorrect = "กรุณาตรวจข้อมูลที่ทำเครื่องหมายไว้แล้วส่งอีกครั้ง";
constexpr std::string_view kStale = "แบบฟอร์มนี้หมดอายุแล้ว กรุณาโหลดหน้านี้ใหม่แล้วส่งอีกครั้ง (ข้อมูลที่กรอกไว้ยังอยู่)";
constexpr std::string_view kTooQuick = "ส่งเร็วเกินไป กรุณาตรวจข้อมูลอีกครั้งแล้วกดส่ง";
constexpr std::string_view kTooMany = "ส่งข้อมูลหลายครั้งเกินไป กรุณารอสักครู่หรือโทรหาเราโดยตรง";
constexpr std::string_view kForeign = "ส่งแบบฟอร์มได้จากหน้าเว็บไซต์นี้เท่านั้น";
constexpr std::string_view kFailed = "บันทึกข้อมูลไม่สำเร็จ กรุณาลองใหม่อีกครั้งหรือโทรหาเรา";
constexpr std::string_view kUsed = "แบบฟอร์มนี้ส่งถึงเราแล้ว หากต้องการส่งข้อมูลอีกครั้ง กรุณาโหลดหน้านี้ใหม่";
constexpr std::string_view kBusy =
    "ได้รับข้อมูลของคุณแล้ว แต่ขณะนี้มีผู้ติดต่อเข้ามาจำนวนมาก เจ้าหน้าที่อาจติดต่อกลับช้ากว่าปกติ "
    "หากต้องการคำตอบเร็ว กรุณาโทรหาเราหรือแชททาง LINE";
// The window of the site-wide ceiling.
constexpr std::chrono::hours kCeilingWindow{1};
// A form holds a few short texts.
constexpr std::uint64_t kMaxBody = 64 * 1024;

void field_errors(http::Response& response, const std::vector<FieldError>& errors) {
    nlohmann::json fields = nlohmann::json::object();
    for (const FieldError& e : errors) fields[e.field] = e.message;
    nlohmann::json reply = {{"success", false}, {"message", std::string(kCorrect)}, {"errors", fields}};
    web::set_json_content_type(response);
    response.status = 422;
    response.body = json::to_json(reply);
}

void stored(http::Response& response, const web::App& app, bool busy) {
    const nlohmann::json reply = {{"success", true},
                                  {"message", std::string(busy ? kBusy : kThanks)},
                                  {"busy", busy},
                                  {"stamp", form_stamp(app)}};
    web::set_json_content_type(response);
    response.status = 200;
    response.body = json::to_json(reply);
}

// Whether the site has accepted its ceiling of enquiries in the last hour, all instances
// together (they share the database).
sql::Result<bool> over_ceiling(const web::App& app) {
    const std::time_t since = std::chrono::system_clock::to_time_t(app.now() - kCeilingWindow);
    std::tm local{};
    localtime_r(&since, &local);
    auto rows = app.db->query(sql_text::kAcceptedSince,
                              {rendering::storage_date(local), rendering::storage_time(local)});
    if (!rows.ok()) return rows.error();
    return !rows.value().empty() && rows.value()[0].integer(0) >= app.enquiry_max_per_hour;
}

enum class Kept { Stored, StampUsed, Failed };

// The enquiry and the use of its stamp, both or neither: a stamp serves one enquiry, and
// an enquiry that could not be stored leaves its stamp for the visitor's next try.
Kept keep(const web::App& app, const std::string& stamp_key, const sql::Params& params) {
    auto tx = app.db->begin();
    if (!tx.ok()) {
        logging::out("❌ Error saving an enquiry: {}", tx.error().message);
        return Kept::Failed;
    }
    auto used = tx.value().exec(sql_text::kStampUse, {stamp_key});
    if (!used.ok()) {
        (void)tx.value().rollback();  // nothing was kept; the destructor would do the same
        // The unique key refused it, or the database failed: which one, it says by the row.
        auto known = app.db->query(sql_text::kStampUsed, {stamp_key});
        if (known.ok() && !known.value().empty() && known.value()[0].integer(0) > 0) return Kept::StampUsed;
        logging::out("❌ Error saving an enquiry's form stamp: {}", used.error().message);
        return Kept::Failed;
    }
    auto saved = tx.value().exec(sql_text::kInsert, params);
    if (!saved.ok()) {
        logging::out("❌ Error saving an enquiry: {}", saved.error().message);
        return Kept::Failed;
    }
    if (auto committed = tx.value().commit(); !committed.ok()) {
        logging::out("❌ Error saving an enquiry: {}", committed.error().message);
        return Kept::Failed;
    }
    return Kept::Stored;
}

EnquiryForm sent_form(const web::FormInput& form) {
    return {
        .name = form.value("name"),
        .phone = form.value("phone"),
        .line_id = form.value("line_id"),
        .branch = form.value("branch"),
        .contact_time = form.value("contact_time"),
        .message = form.value("message"),
        .consent = !form.value("consent").empty(),
        .brand = form.value("brand"),
        .tech = form.value("tech"),
        .model_name = form.value("model_name"),
        .page = form.value("page"),
    };
}

}  // namespace

http::Handler enquiry_submit(const web::App& app) {
    auto limit = std::make_shared<SendLimit>();
    return [&app, limit](http::Request& request, http::Response& response) {
        if (!web::require_post_json_first(request, response)) return;
        if (!web::from_own_origin(request, app.origins)) return web::outcome(response, false, kForeign, 403);
        auto read = web::FormInput::read(request, kMaxBody, web::FormBody::any, kMaxBody);
        if (!read.ok()) return web::outcome(response, false, kFailed, read.status == 413 ? 413 : 400);
        const web::FormInput& form = read.input;

        // A robot that fills every field it finds: answered as a person would be, not stored.
        if (!form.value(kTrapField).empty()) {
            logging::out("Enquiry dropped: the hidden field was filled (from {})", request.remote);
            return stored(response, app, false);
        }
        std::string stamp_key;
        switch (check_stamp(app, form.value(kStampField), &stamp_key)) {
            case StampCheck::Invalid:
                return web::outcome(response, false, kStale, 400);
            case StampCheck::TooQuick:
                return web::outcome(response, false, kTooQuick, 429);
            case StampCheck::Fine:
                break;
        }

        auto branches = branch_choices(*app.db);
        if (!branches.ok()) {
            logging::out("❌ Error querying branches for an enquiry: {}", branches.error().message);
            return web::outcome(response, false, kFailed, 500);
        }
        CheckedForm checked = check_enquiry(sent_form(form), branches.value());
        if (!checked.errors.empty()) return field_errors(response, checked.errors);
        if (!limit->allow(request.remote, app.now())) return web::outcome(response, false, kTooMany, 429);
        // Beyond the ceiling an enquiry is still kept, as likely spam: a person among a
        // flood is not lost, and staff are told of them all in one digest.
        auto over = over_ceiling(app);
        if (!over.ok()) {
            logging::out("❌ Error counting the enquiries of the last hour: {}", over.error().message);
            return web::outcome(response, false, kFailed, 500);
        }
        const bool flagged = over.value();

        const EnquiryForm& f = checked.form;
        const std::tm now = app.local_now();
        const bool mailed = static_cast<bool>(app.enquiry_mail);
        Enquiry searched;
        searched.EQ_NAME = f.name;
        searched.EQ_PHONE = f.phone;
        searched.EQ_LINE = f.line_id;
        searched.EQ_MODEL_NAME = f.model_name;
        searched.PRODUCT_TECHNAME = f.tech;
        searched.EQ_MESSAGE = f.message;
        const sql::Params params{
            f.name,          f.phone,   f.line_id.empty() ? sql::Value(sql::null) : sql::Value(f.line_id),
            f.branch,        f.contact_time,
            f.message,       std::string("Y"),
            f.brand,         f.tech,    f.model_name,
            f.page,          rendering::storage_date(now),
            rendering::storage_time(now),
            mailed ? sql::Value(std::string("P")) : sql::Value(sql::null),
            flagged ? sql::Value(std::string("Y")) : sql::Value(sql::null),
            search_text(searched),
        };
        switch (keep(app, stamp_key, params)) {
            case Kept::StampUsed:
                logging::out("🔒 Enquiry refused: its form stamp has served one already (from {})", request.remote);
                return web::outcome(response, false, kUsed, 409);
            case Kept::Failed:
                return web::outcome(response, false, kFailed, 500);
            case Kept::Stored:
                break;
        }
        logging::out("✅ Enquiry received{}{}", f.tech.empty() ? std::string() : " about " + f.brand + "/" + f.tech,
                     flagged ? " beyond the hourly ceiling: kept as likely spam" : "");
        if (mailed) app.enquiry_mail();
        stored(response, app, flagged);
    };
}

}  // namespace enquiries
