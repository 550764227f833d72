/*
 * Turns what a visitor typed into the values that are kept. check_enquiry works through the fields
 * in turn: it copies each one cleaned into the result and then tests it, so a refused form still
 * comes back filled in beside its errors. What the visitor enters is refused when it breaks a
 * rule, with one error per field at most, while the model and the page are quietly emptied or
 * replaced. The lengths are counted in UTF-16 units, except for the page and a refused phone
 * number, which are cut off by bytes.
 */
#include "enquiries/enquiry_form.hpp"

#include <algorithm>
#include <array>

#include "text/text.hpp"
#include "text/utf8.hpp"

namespace enquiries {

namespace {

// The order matters: the first entry is what check_enquiry stores for an empty choice and what
// contact_time_label falls back to.
constexpr std::array kContactTimes = {
    ContactTime{"any", "ติดต่อได้ทุกเวลา (9:00–20:00 น.)"},
    ContactTime{"morning", "ช่วงเช้า (9:00–12:00 น.)"},
    ContactTime{"afternoon", "ช่วงบ่าย (12:00–17:00 น.)"},
    ContactTime{"evening", "ช่วงเย็น (17:00–20:00 น.)"},
};

// A control character other than the line breaks and tabs a message may hold.
bool has_control(std::string_view text, bool multiline) {
    return std::any_of(text.begin(), text.end(), [multiline](char c) {
        // Where char is signed, a byte of Thai text such as 0xE0 would be negative and so count as
        // below 0x20; the cast keeps it at 224.
        const auto byte = static_cast<unsigned char>(c);
        if (multiline && (c == '\n' || c == '\r' || c == '\t')) return false;
        return byte < 0x20 || byte == 0x7F;
    });
}

bool is_line_id(std::string_view id) {
    // An empty id passes, as all_of holds for no characters, and that is what makes the field
    // optional.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-' || c == '@';
    });
}

// A path of this site: one "/" in front, never "//" (another host), and nothing but the
// characters an address holds (RFC 3986: letters and digits, "-._~", "!$&'()*+,;=",
// ":@/?#" and %-escapes), as a browser's location gives it. Any blank, control, backslash
// or other letter means words typed in its place, which must not reach the staff's e-mail.
std::string only_site_path(std::string_view page) {
    if (page.empty() || page.front() != '/' || page.starts_with("//") || page.size() > 500) return "/";
    constexpr std::string_view kMarks = "-._~!$&'()*+,;=:@/?#";
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (std::size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           kMarks.find(c) != std::string_view::npos;
        if (plain) continue;
        // Only the "%" is stepped over here; its two digits pass as plain characters in the next
        // turns. In "/a%4" the "%" is at 2 and the size is 4, so the escape is incomplete and the
        // whole path becomes "/".
        if (c == '%' && i + 2 < page.size() && hex(page[i + 1]) && hex(page[i + 2])) continue;
        return "/";
    }
    return std::string(page);
}

}  // namespace

std::span<const ContactTime> contact_times() { return kContactTimes; }

std::string site_path(std::string_view page) { return only_site_path(page); }

std::string display_phone(const std::string& phone) {
    // The length alone decides, so a number of any other size is left without dashes.
    if (phone.size() != 10) return phone;
    return phone.substr(0, 3) + "-" + phone.substr(3, 3) + "-" + phone.substr(6);
}

std::string_view contact_time_label(std::string_view key) {
    for (const ContactTime& time : kContactTimes) {
        if (time.key == key) return time.label;
    }
    return kContactTimes.front().label;
}

std::optional<std::string> thai_mobile(std::string_view typed) {
    std::string digits;
    bool plus = false;
    for (char c : typed) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c == '+' && digits.empty() && !plus) {
            // A plus counts once and only before the first digit; anywhere else it falls to the
            // next branch and the number is refused.
            plus = true;
        } else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') {
            return std::nullopt;
        }
    }
    // "+66 81-234-5678" leaves the digits "66812345678", eleven of them, which become
    // "0812345678". With the 0 kept after the 66 there are twelve, so a plus in front then means
    // refusal.
    if (digits.starts_with("66") && digits.size() == 11) {
        digits = "0" + digits.substr(2);
    } else if (plus) {
        return std::nullopt;
    }
    // After the step above, both ways of typing have the same form, so one test of length and
    // prefix does for both.
    if (digits.size() != 10 || digits[0] != '0' || (digits[1] != '6' && digits[1] != '8' && digits[1] != '9')) {
        return std::nullopt;
    }
    return digits;
}

CheckedForm check_enquiry(const EnquiryForm& sent, std::span<const std::string> branches) {
    CheckedForm out;
    EnquiryForm& f = out.form;
    auto refuse = [&out](std::string_view field, std::string_view message) {
        out.errors.push_back({std::string(field), std::string(message)});
    };

    // Bytes that are no UTF-8 are refused, not stored: the list, the e-mail and the export
    // would carry them on. A one-line field loses the controls that reorder how it reads.
    f.name = std::string(text::trim_space(text::one_line(sent.name)));
    // The test reads the text as sent, not the copy already reworked above, and comes before the
    // length and control checks so that those decide only on readable text.
    if (!text::is_valid_utf8(sent.name)) {
        refuse("name", kUnreadableName);
    } else if (f.name.empty()) {
        refuse("name", "กรุณากรอกชื่อ");
    } else if (text::utf16_units(f.name) > kNameChars || has_control(f.name, false)) {
        refuse("name", "ชื่อยาวเกินไปหรือมีอักขระที่ใช้ไม่ได้ (ไม่เกิน 100 ตัวอักษร)");
    }

    const std::string_view phone = text::trim_space(sent.phone);
    if (phone.empty()) {
        refuse("phone", "กรุณากรอกเบอร์มือถือ");
    } else if (auto mobile = thai_mobile(phone)) {
        f.phone = *mobile;
    } else {
        // The refused entry stays in the form, but no more than 20 bytes of it.
        f.phone = std::string(phone.substr(0, 20));
        refuse("phone", "เบอร์มือถือไม่ถูกต้อง กรอกเบอร์ 10 หลักที่ขึ้นต้นด้วย 06, 08 หรือ 09");
    }

    f.line_id = std::string(text::trim_space(sent.line_id));
    if (text::utf16_units(f.line_id) > kLineChars || !is_line_id(f.line_id)) {
        refuse("line_id", "LINE ID ใช้ได้เฉพาะตัวอักษรอังกฤษ ตัวเลข และ . _ - @ ไม่เกิน 50 ตัว");
    }

    f.branch = std::string(text::trim_space(sent.branch));
    // The name must match exactly. When `branches` is empty, a form naming any branch is refused
    // and one without a branch still passes.
    if (!f.branch.empty() && std::find(branches.begin(), branches.end(), f.branch) == branches.end()) {
        refuse("branch", "กรุณาเลือกสาขาจากรายการ");
    }

    f.contact_time = std::string(text::trim_space(sent.contact_time));
    const bool known_time = std::any_of(kContactTimes.begin(), kContactTimes.end(),
                                        [&](const ContactTime& t) { return t.key == f.contact_time; });
    // The empty choice is tested first because known_time is false for it too; it becomes the
    // default key instead of an error.
    if (f.contact_time.empty()) {
        f.contact_time = std::string(kContactTimes.front().key);
    } else if (!known_time) {
        refuse("contact_time", "กรุณาเลือกช่วงเวลาที่สะดวกจากรายการ");
    }

    // An empty message breaks no rule here, so it is stored as it is.
    f.message = std::string(text::trim_space(sent.message));
    if (!text::is_valid_utf8(sent.message)) {
        refuse("message", kUnreadableMessage);
    } else if (text::utf16_units(f.message) > kMessageChars || has_control(f.message, true)) {
        refuse("message", "ข้อความยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)");
    }

    f.consent = sent.consent;
    if (!f.consent) refuse("consent", "กรุณายินยอมให้ติดต่อกลับก่อนส่งข้อมูล");

    // Where the form was sent from: kept only as far as it can be, never refused.
    auto key_part = [](std::string_view sent_text, std::size_t units) {
        // A value that is unreadable, too long or holds a control comes back empty; it is not cut
        // to fit, so a partial key is never kept.
        if (!text::is_valid_utf8(sent_text)) return std::string();
        const std::string kept(text::trim_space(text::one_line(sent_text)));
        if (text::utf16_units(kept) > units || has_control(kept, false)) return std::string();
        return kept;
    };
    f.brand = key_part(sent.brand, 10);
    f.tech = key_part(sent.tech, 50);
    f.model_name = f.brand.empty() || f.tech.empty() ? std::string() : key_part(sent.model_name, 255);
    // Brand and tech are kept together or not at all: a good brand with a tech of 60 characters
    // leaves both empty, and the model name with them.
    if (f.brand.empty() || f.tech.empty()) f.brand.clear(), f.tech.clear();
    f.page = text::is_valid_utf8(sent.page) ? site_path(text::trim_space(sent.page)) : "/";
    return out;
}

}  // namespace enquiries
