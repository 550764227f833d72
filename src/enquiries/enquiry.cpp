/*
 * Turns a row of the enquiry statements into an Enquiry, adding display texts to the stored codes,
 * and keeps the table of statuses.
 */
#include "enquiries/enquiry.hpp"

#include <array>

#include "enquiries/enquiry_form.hpp"
#include "rendering/thai_date.hpp"

namespace enquiries {

namespace {

constexpr std::array kStatuses = {
    EnquiryStatus{"N", "ใหม่"},
    EnquiryStatus{"C", "ติดต่อแล้ว"},
    EnquiryStatus{"W", "ปิดการขายได้"},
    EnquiryStatus{"L", "ไม่สำเร็จ"},
};

}  // namespace

std::span<const EnquiryStatus> enquiry_statuses() { return kStatuses; }

// A code outside the table comes back unchanged: "N" gives its Thai name, "X" gives "X".
std::string status_name(std::string_view code) {
    for (const EnquiryStatus& status : kStatuses) {
        if (status.code == code) return std::string(status.name);
    }
    return std::string(code);
}

// Columns are taken by position, so these reads must keep the select list's order; with_tries fits
// only a statement that selects EQ_MAIL_TRIES last, as kMailWaiting does.
std::optional<Enquiry> read_enquiry(const sql::Row& row, bool with_tries) {
    sql::RowReader r(row);
    Enquiry e;
    e.EQ_ID = r.integer();
    e.EQ_NAME = r.text();
    e.EQ_PHONE = r.text();
    e.EQ_LINE = r.text();
    e.EQ_BRANCH = r.text();
    e.EQ_CONTACT_TIME = r.text();
    e.ContactTime = std::string(contact_time_label(e.EQ_CONTACT_TIME));
    e.EQ_MESSAGE = r.text();
    e.BRAND_NO = r.text();
    e.PRODUCT_TECHNAME = r.text();
    e.EQ_MODEL_NAME = r.text();
    e.EQ_PAGE = r.text();
    const auto date = r.datetime();
    e.EQ_DATE = rendering::field_date(date);
    e.DateText = rendering::thai_long_date(date);
    // Five characters drop the seconds: "14:05:09" becomes "14:05".
    e.EQ_TIME = rendering::field_time(r.datetime()).substr(0, 5);
    e.EQ_STATUS = r.text();
    e.StatusName = status_name(e.EQ_STATUS);
    e.EQ_NOTE = r.text();
    e.US_NAMEEDIT = r.text();
    e.EQ_DATEEDIT = r.text();
    e.EQ_TIMEEDIT = r.text();
    e.EQ_MAIL = r.text();
    e.EQ_SPAM = r.text();
    if (with_tries) e.EQ_MAIL_TRIES = r.integer();
    // Checked after the last read, so a failed row yields nullopt, never a half-filled enquiry.
    if (!r.ok()) return std::nullopt;
    return e;
}

}  // namespace enquiries
