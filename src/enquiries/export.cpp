// "/api/enquiry/export?status=&branch=&from=&to=&q=&spam=": every enquiry the back-office
// list shows with the same filters (all its pages), as a CSV file that Excel opens in Thai (UTF-8 with BOM).
#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/reply.hpp"
#include "enquiries/enquiry_form.hpp"
#include "enquiries/enquiry_list.hpp"
#include "enquiries/routes.hpp"
#include "log/log.hpp"
#include "rendering/thai_date.hpp"
#include "text/csv.hpp"

#include <array>

namespace enquiries {

// Builds the whole file in memory, one row per enquiry in the order of the list. Heading and row
// are matched by position alone, so a new column goes into both at the same place and both sizes
// grow; a value too few would still compile and leave the last cell empty.
std::string enquiries_csv(const std::vector<Enquiry>& list) {
    // The mark counts only as the very first bytes, so it goes in before the heading.
    std::string out(text::kUtf8Bom);
    const std::array<std::string, 15> heading = {
        "เลขที่", "วันที่", "เวลา", "ชื่อ", "เบอร์มือถือ", "LINE ID", "สาขาที่สะดวก", "ช่วงเวลาที่สะดวก", "รุ่นที่สนใจ",
        "รหัสรุ่น", "ข้อความ", "สถานะ", "บันทึกการติดตาม", "ผู้ติดตาม", "หน้าที่ส่งมา"};
    text::append_csv_row(out, heading);
    for (const Enquiry& e : list) {
        // Brand "10" and tech "AB1" are written as "10/AB1"; without a tech the cell is empty, not
        // a lone "10/".
        const std::array<std::string, 15> row = {
            std::to_string(e.EQ_ID), e.EQ_DATE, e.EQ_TIME, e.EQ_NAME, display_phone(e.EQ_PHONE), e.EQ_LINE,
            e.EQ_BRANCH.empty() ? "ไม่ระบุ" : e.EQ_BRANCH, e.ContactTime, e.EQ_MODEL_NAME,
            e.PRODUCT_TECHNAME.empty() ? "" : e.BRAND_NO + "/" + e.PRODUCT_TECHNAME, e.EQ_MESSAGE, e.StatusName,
            e.EQ_NOTE, e.US_NAMEEDIT, e.EQ_PAGE};
        text::append_csv_row(out, row);
    }
    return out;
}

http::Handler enquiry_export(const web::App& app) {
    // The handler keeps a reference to the app, which therefore has to outlive it.
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        auto list = filtered_enquiries(*app.db, filter_of(request));
        if (!list.ok()) {
            // The database's own message goes to the log; the reply carries only a general text.
            logging::out("❌ Error querying enquiries for export: {}", list.error().message);
            return web::plain_error(response, 500, "ส่งออกไม่สำเร็จ กรุณาลองใหม่");
        }
        const std::vector<Enquiry>& chosen = list.value();
        const std::string day = rendering::storage_date(app.local_now());
        response.status = 200;
        response.headers.set("Content-Type", "text/csv; charset=utf-8");
        response.headers.set("Content-Disposition", "attachment; filename=\"enquiries-" + day + ".csv\"");
        response.body = enquiries_csv(chosen);
        logging::out("Enquiries exported: {} rows by {}", chosen.size(), staff::session_user_name(app, request));
    };
}

}  // namespace enquiries
