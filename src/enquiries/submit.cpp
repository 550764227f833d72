// "/api/enquiry": a visitor's enquiry from a model page or the general form. Public (no
// session), POST from the site's own pages only; every reply is JSON:
//   {"success":true,"message":…}
//   {"success":false,"message":…,"errors":{"phone":…}}   422, the fields to correct
//   {"success":false,"message":…}                         400/403/429/500
#include "core/endpoint.hpp"
#include "core/input.hpp"
#include "core/json_writer.hpp"
#include "core/origin.hpp"
#include "core/reply.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/routes.hpp"
#include "enquiries/spam_guard.hpp"
#include "log/log.hpp"
#include "enquiries/enquiry_list.hpp"
#include "rendering/thai_date.hpp"

#include <memory>
#include <nlohmann/json.hpp>

namespace enquiries {

namespace {

// Used for a stored enquiry and for one dropped by the hidden field, so the two replies read
// alike.
constexpr std::string_view kThanks = "ได้รับข้อมูลของคุณแล้ว เจ้าหน้าที่จะติดต่อกลับโดยเร็วที่สุด";
constexpr std::string_view kCorrect = "กรุณาตรวจข้อมูลที่ทำเครื่องหมายไว้แล้วส่งอีกครั้ง";
constexpr std::string_view kStale = "แบบฟอร์มนี้หมดอายุแล้ว กรุณาโหลดหน้านี้ใหม่แล้วส่งอีกครั้ง (ข้อมูลที่กรอกไว้ยังอยู่)";
constexpr std::string_view kTooQuick = "ส่งเร็วเกินไป กรุณาตรวจข้อมูลอีกครั้งแล้วกดส่ง";
constexpr std::string_view kTooMany = "ส่งข้อมูลหลายครั้งเกินไป กรุณารอสักครู่หรือโทรหาเราโดยตรง";
constexpr std::string_view kForeign = "ส่งแบบฟอร์มได้จากหน้าเว็บไซต์นี้เท่านั้น";
constexpr std::string_view kFailed = "บันทึกข้อมูลไม่สำเร็จ กรุณาลองใหม่อีกครั้งหรือโทรหาเรา";
// A form holds a few short texts.
constexpr std::uint64_t kMaxBody = 64 * 1024;

// Builds the 422 reply, with the messages keyed by field name so that the page can place each
// beside its input. If a field is listed twice, the later message replaces the earlier.
void field_errors(http::Response& response, const std::vector<FieldError>& errors) {
    nlohmann::json fields = nlohmann::json::object();
    for (const FieldError& e : errors) fields[e.field] = e.message;
    nlohmann::json reply = {{"success", false}, {"message", std::string(kCorrect)}, {"errors", fields}};
    core::set_json_content_type(response);
    response.status = 422;
    response.body = core::to_json(reply);
}

// Copies the posted texts as they are; checkEnquiry does the judging. Consent is the exception:
// any text that is not empty counts as given, as a ticked box sends some value.
EnquiryForm sent_form(const core::FormInput& form) {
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

http::Handler enquiry_submit(const core::App& app) {
    // One counter is made per call of this function and shared by copies of the handler, so the
    // limit holds across requests. Making it inside the lambda would start the count again with
    // each request.
    auto limit = std::make_shared<SendLimit>();
    return [&app, limit](http::Request& request, http::Response& response) {
        if (!core::require_post_json_first(request, response)) return;
        if (!core::from_own_origin(request, app.origins)) return core::outcome(response, false, kForeign, 403);
        auto read = core::FormInput::read(request, kMaxBody, core::FormBody::any, kMaxBody);
        // A body that is too large keeps its 413; other read failures become 400.
        if (!read.ok()) return core::outcome(response, false, kFailed, read.status == 413 ? 413 : 400);
        const core::FormInput& form = read.input;

        // A robot that fills every field it finds: answered as a person would be, not stored.
        if (!form.value(kTrapField).empty()) {
            // This comes before the stamp check and the send limit, so a dropped form gets no hint
            // from either and uses up none of the address's sends.
            logging::out("Enquiry dropped: the hidden field was filled (from {})", request.remote);
            return core::outcome(response, true, kThanks);
        }
        // The stamp is checked before the first database query, so a stale or hasty form costs no
        // query.
        switch (checkStamp(app, form.value(kStampField))) {
            case StampCheck::Invalid:
                return core::outcome(response, false, kStale, 400);
            case StampCheck::TooQuick:
                return core::outcome(response, false, kTooQuick, 429);
            case StampCheck::Fine:
                break;
        }

        // The branches are read again for this request, because the list may have changed since
        // the page was built. Without it the chosen branch cannot be checked, so a failure ends
        // the request.
        auto branches = branchChoices(*app.db);
        if (!branches.ok()) {
            logging::out("❌ Error querying branches for an enquiry: {}", branches.error().message);
            return core::outcome(response, false, kFailed, 500);
        }
        CheckedForm checked = checkEnquiry(sent_form(form), branches.value());
        if (!checked.errors.empty()) return field_errors(response, checked.errors);
        // Counted after the fields are found correct, so a visitor who mistypes a phone number
        // several times does not use up the 3 sends allowed in 10 minutes. It is counted before
        // the insert, so a send that then fails to save still counts.
        if (!limit->allow(request.remote, app.now())) return core::outcome(response, false, kTooMany, 429);

        const EnquiryForm& f = checked.form;
        // Read once for both the date and the time; two readings around midnight could pair the
        // old date with the new time.
        const std::tm now = app.local_now();
        // Held in one variable so that the "P" in the row and the call after the insert agree:
        // without a mail hook the column stays null and nothing is called.
        const bool mailed = static_cast<bool>(app.enquiry_mail);
        // The order has to match the placeholders of the insert statement. An empty line_id is
        // stored as null, while the other texts are stored as they are, even when empty.
        const sql::Params params{
            f.name,          f.phone,   f.line_id.empty() ? sql::Value(sql::null) : sql::Value(f.line_id),
            f.branch,        f.contact_time,
            f.message,       std::string("Y"),
            f.brand,         f.tech,    f.model_name,
            f.page,          rendering::storageDate(now),
            rendering::storageTime(now),
            mailed ? sql::Value(std::string("P")) : sql::Value(sql::null),
        };
        auto saved = app.db->exec(enquiries_sql::kInsert, params);
        if (!saved.ok()) {
            logging::out("❌ Error saving an enquiry: {}", saved.error().message);
            return core::outcome(response, false, kFailed, 500);
        }
        // The log names the model asked about and leaves out the visitor's name, phone and
        // message.
        logging::out("✅ Enquiry received{}", f.tech.empty() ? std::string() : " about " + f.brand + "/" + f.tech);
        // Called after the insert has succeeded, so the row marked "P" is already there when the
        // hook runs.
        if (mailed) app.enquiry_mail();
        core::outcome(response, true, kThanks);
    };
}

}  // namespace enquiries
