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

std::span<const EnquiryStatus> enquiryStatuses() { return kStatuses; }

std::string statusName(std::string_view code) {
    for (const EnquiryStatus& status : kStatuses) {
        if (status.code == code) return std::string(status.name);
    }
    return std::string(code);
}

std::optional<Enquiry> readEnquiry(const sql::Row& row, bool with_tries) {
    sql::RowReader r(row);
    Enquiry e;
    e.EQ_ID = r.integer();
    e.EQ_NAME = r.text();
    e.EQ_PHONE = r.text();
    e.EQ_LINE = r.text();
    e.EQ_BRANCH = r.text();
    e.EQ_CONTACT_TIME = r.text();
    e.ContactTime = std::string(contactTimeLabel(e.EQ_CONTACT_TIME));
    e.EQ_MESSAGE = r.text();
    e.BRAND_NO = r.text();
    e.PRODUCT_TECHNAME = r.text();
    e.EQ_MODEL_NAME = r.text();
    e.EQ_PAGE = r.text();
    const auto date = r.datetime();
    e.EQ_DATE = rendering::fieldDate(date);
    e.DateText = rendering::thaiLongDate(date);
    e.EQ_TIME = rendering::fieldTime(r.datetime()).substr(0, 5);
    e.EQ_STATUS = r.text();
    e.StatusName = statusName(e.EQ_STATUS);
    e.EQ_NOTE = r.text();
    e.US_NAMEEDIT = r.text();
    e.EQ_DATEEDIT = r.text();
    e.EQ_TIMEEDIT = r.text();
    e.EQ_MAIL = r.text();
    e.EQ_SPAM = r.text();
    if (with_tries) e.EQ_MAIL_TRIES = r.integer();
    if (!r.ok()) return std::nullopt;
    return e;
}

}  // namespace enquiries
