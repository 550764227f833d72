// The visitor's enquiry form: what each field may hold, and the Thai message for a field
// that breaks its rule. Pure functions, so the rules are tested without a server.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace enquiries {

// The form as sent (texts untrimmed) and, once checked, as stored.
struct EnquiryForm {
    std::string name;
    std::string phone;
    std::string line_id;
    std::string branch;        // a branch's name; empty: any branch
    std::string contact_time;  // a key of contact_times()
    std::string message;
    bool consent = false;
    std::string brand;         // the model asked about (empty on the general form)
    std::string tech;
    std::string model_name;
    std::string page;          // the site path the form was sent from
};

struct FieldError {
    std::string field;  // the form field's name
    std::string message;
};

struct CheckedForm {
    EnquiryForm form;                 // trimmed and normalised (the phone as 0XXXXXXXXX)
    std::vector<FieldError> errors;   // empty: the form may be stored
};

// The choices of the contact time field: key and Thai label, the first the default.
struct ContactTime {
    std::string_view key;
    std::string_view label;
};
std::span<const ContactTime> contact_times();
std::string_view contact_time_label(std::string_view key);

// The Thai mobile number in the ten-digit form "0812345678", from what a visitor types:
// blanks, dashes, dots and brackets ignored, "+66" or "66" in front of the number without
// its 0. Nothing unless it is a mobile number (06, 08 or 09 and eight more digits).
std::optional<std::string> thai_mobile(std::string_view typed);

// A stored mobile number as people write it, "0812345678" as "081-234-5678" (spreadsheets
// also keep it as text, where a number would lose its leading 0); anything else as it is.
std::string display_phone(const std::string& phone);

// Where a form was sent from, as kept: a path of this site ("/" and then only the
// characters of an address: no blanks, controls, other letters or "//" in front), or "/"
// for anything else, such as words a visitor typed in its place.
std::string site_path(std::string_view page);

// Checks every field; `branches` are the names a visitor may choose from.
CheckedForm check_enquiry(const EnquiryForm& sent, std::span<const std::string> branches);

// The longest texts accepted, as their columns count them: UTF-16 code units, so an
// emoji counts two (text::utf16_units).
inline constexpr std::size_t kNameChars = 100;
inline constexpr std::size_t kLineChars = 50;
inline constexpr std::size_t kMessageChars = 1000;

// The messages for a name or message holding bytes that are no UTF-8 text.
inline constexpr std::string_view kUnreadableName = "ชื่อมีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ชื่อใหม่";
inline constexpr std::string_view kUnreadableMessage = "ข้อความมีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ข้อความใหม่";

}  // namespace enquiries
