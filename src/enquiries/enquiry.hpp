// One enquiry as the back-office list, the export and the staff's e-mail show it, and the
// follow-up states staff move it through.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reflect/record.hpp"
#include "sql/rows.hpp"

namespace enquiries {

// A row of NEWPXR_ENQUIRY. EQ_DATE is "YYYY-MM-DD" and EQ_TIME "HH:MM" (sortable, and
// what the date filters compare); DateText is the Thai date, ContactTime and StatusName
// the Thai labels of EQ_CONTACT_TIME and EQ_STATUS.
struct Enquiry {
    std::int64_t EQ_ID = 0;
    std::string EQ_NAME;
    std::string EQ_PHONE;
    std::string EQ_LINE;
    std::string EQ_BRANCH;
    std::string EQ_CONTACT_TIME;
    std::string ContactTime;
    std::string EQ_MESSAGE;
    std::string BRAND_NO;
    std::string PRODUCT_TECHNAME;
    std::string EQ_MODEL_NAME;
    std::string EQ_PAGE;
    std::string EQ_DATE;
    std::string EQ_TIME;
    std::string DateText;
    std::string EQ_STATUS;
    std::string StatusName;
    std::string EQ_NOTE;
    std::string US_NAMEEDIT;
    std::string EQ_DATEEDIT;
    std::string EQ_TIMEEDIT;
    std::string EQ_MAIL;
    std::string EQ_SPAM;  // "Y": came beyond the hourly ceiling of accepted enquiries
    std::int64_t EQ_MAIL_TRIES = 0;
};
TARVO_RECORD(Enquiry, EQ_ID, EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, ContactTime, EQ_MESSAGE,
             BRAND_NO, PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, DateText, EQ_STATUS, StatusName,
             EQ_NOTE, US_NAMEEDIT, EQ_DATEEDIT, EQ_TIMEEDIT, EQ_MAIL, EQ_SPAM, EQ_MAIL_TRIES)

// The follow-up states: new → contacted → won or lost.
struct EnquiryStatus {
    std::string_view code;
    std::string_view name;
};
TARVO_RECORD(EnquiryStatus, code, name)
std::span<const EnquiryStatus> enquiry_statuses();
// The Thai name of a state; the code itself when it is none of them.
std::string status_name(std::string_view code);

// A row of the list statements (with the tries column after them when `with_tries`);
// nothing when it cannot be read.
std::optional<Enquiry> read_enquiry(const sql::Row& row, bool with_tries = false);

}  // namespace enquiries
