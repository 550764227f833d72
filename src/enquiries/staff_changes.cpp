// "/api/enquiry/follow-up": a staff member moves an enquiry to another state with a note;
// "/api/enquiry/delete": removes one for good (a customer's request under the PDPA).
// JSON {"id":…,"status":"C","note":…,"dateEdit":"2026-12-18","timeEdit":"10:05:00"};
// outcome objects, a Thai message when refused.
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "enquiries/enquiry.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/routes.hpp"
#include "log/log.hpp"
#include "text/text.hpp"
#include "text/utf8.hpp"

#include <algorithm>

namespace enquiries {

namespace {

// The body of both endpoints here; the delete handler reads just the id from it.
struct FollowUpRequest {
    std::int64_t id = 0;
    std::string status;
    std::string note;
    std::string dateEdit;
    std::string timeEdit;
};
TARVO_RECORD(FollowUpRequest, id, status, note, dateEdit, timeEdit)

// The note's column holds this many UTF-16 code units (an emoji counts two).
constexpr std::size_t kNoteChars = 1000;
// The edit date and time as kept: their columns' width, never cutting a character.
constexpr std::size_t kEditTextBytes = 30;

}  // namespace

http::Handler enquiry_follow_up(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post_json_first(request, response)) return;
        auto read = json::read<FollowUpRequest>(*request.body);
        if (!read.ok()) return web::outcome(response, false, "Invalid request", 400);
        const FollowUpRequest& r = read.value;
        const auto statuses = enquiry_statuses();
        if (std::none_of(statuses.begin(), statuses.end(), [&](const EnquiryStatus& s) { return s.code == r.status; })) {
            return web::outcome(response, false, "สถานะไม่ถูกต้อง");
        }
        if (text::utf16_units(r.note) > kNoteChars) {
            return web::outcome(response, false, "บันทึกยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)");
        }
        const std::string user = staff::session_user_name(app, request);
        // The note is searched too: the enquiry's search text is made again with it.
        auto found = app.db->query(sql_text::kOne, {r.id});
        if (!found.ok()) {
            logging::out("❌ Error reading enquiry {}: {}", r.id, found.error().message);
            return web::outcome(response, false, "บันทึกไม่สำเร็จ กรุณาลองใหม่");
        }
        std::optional<Enquiry> enquiry = found.value().empty() ? std::nullopt : read_enquiry(found.value()[0]);
        if (!enquiry) return web::outcome(response, false, "ไม่พบรายการนี้ อาจถูกลบไปแล้ว");
        enquiry->EQ_NOTE = r.note;
        auto written = app.db->exec(sql_text::kFollowUp, {r.status, r.note, user, r.dateEdit.substr(0, 30),
                                                                r.timeEdit.substr(0, 30), r.id, search_text(*enquiry)});
        if (!written.ok()) {
            logging::out("❌ Error updating enquiry {}: {}", r.id, written.error().message);
            return web::outcome(response, false, "บันทึกไม่สำเร็จ กรุณาลองใหม่");
        }
        if (written.value() == 0) return web::outcome(response, false, "ไม่พบรายการนี้ อาจถูกลบไปแล้ว");
        web::outcome(response, true, "บันทึกแล้ว");
    };
}

http::Handler enquiry_delete(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post_json_first(request, response)) return;
        auto read = json::read<FollowUpRequest>(*request.body);
        if (!read.ok()) return web::outcome(response, false, "Invalid request", 400);
        auto deleted = app.db->exec(sql_text::kDelete, {read.value.id});
        if (!deleted.ok()) {
            logging::out("❌ Error deleting enquiry {}: {}", read.value.id, deleted.error().message);
            return web::outcome(response, false, "ลบไม่สำเร็จ กรุณาลองใหม่");
        }
        if (deleted.value() == 0) return web::outcome(response, false, "ไม่พบรายการนี้ อาจถูกลบไปแล้ว");
        logging::out("Enquiry {} deleted by {}", read.value.id, staff::session_user_name(app, request));
        web::outcome(response, true, "ลบแล้ว");
    };
}

}  // namespace enquiries
