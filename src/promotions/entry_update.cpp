// "/api/promotion/update": corrects what staff published about an entry, promotion or news
// item: its title, its date and time, and whether it shows. Same session, form and reply
// conventions as "/api/news/update", and like it records who changed the entry and when.
#include <chrono>
#include <string>
#include <string_view>

#include "staff/auth.hpp"
#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"
#include "text/text.hpp"

namespace promotions {

namespace {

constexpr std::string_view kUpdated = "แก้ไขข้อมูลเรียบร้อยแล้ว";
constexpr std::string_view kUpdateFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";
constexpr std::string_view kNoEntry = "ไม่พบรายการที่ต้องการแก้ไข อาจถูกลบไปแล้ว";
constexpr std::string_view kNoTitle = "กรุณากรอกหัวข้อ";
constexpr std::string_view kBadDate = "วันที่หรือเวลาไม่ถูกต้อง";
constexpr std::string_view kBadState = "สถานะการแสดงไม่ถูกต้อง";

// The digits of text[at, at + count) as a number; -1 when any is not a digit.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DD", a day that exists: what a date field sends.
bool is_form_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const int year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    if (year < 1 || month < 0 || day < 0) return false;
    return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
        .ok();
}

// "HH:MM" or "HH:MM:SS": what a time field sends.
bool is_form_time(std::string_view text) {
    if ((text.size() != 5 && text.size() != 8) || text[2] != ':') return false;
    const int hours = digits_at(text, 0, 2), minutes = digits_at(text, 3, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return false;
    if (text.size() == 5) return true;
    const int seconds = digits_at(text, 6, 2);
    return text[5] == ':' && seconds >= 0 && seconds <= 59;
}

}  // namespace

http::Handler entry_update(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        auto form = read_content_form(app, request, response, LogReadFailure::no);
        if (!form) return;
        const std::int64_t id = form_entry_id(form->value("PN_ID"));
        const std::string title = news_title(text::trim_space(form->value("PN_NAME")));
        const std::string date(form->value("PN_DATE"));
        const std::string time(form->value("PN_TIME"));
        const std::string state(form->value("PN_STATUSCLOSE"));
        if (title.empty()) return content_reply(response, false, kNoTitle);
        if (!is_form_date(date) || !is_form_time(time)) return content_reply(response, false, kBadDate);
        if (state != "O" && state != "C") return content_reply(response, false, kBadState);

        auto updated = app.db->exec(sql_text::kEntryUpdate,
                                    {title, date, time, state, staff::session_user_name(app, request),
                                     std::string(form->value("PN_DATEEDIT")), std::string(form->value("PN_TIMEEDIT")),
                                     id});
        if (!updated.ok()) {
            logging::out("❌ Error updating entry {}: {}", id, updated.error());
            return content_reply(response, false, kUpdateFailed);
        }
        if (updated.value() == 0) return content_reply(response, false, kNoEntry);
        logging::out("✅ Updated entry {}", id);
        content_reply(response, true, kUpdated);
    };
}

}  // namespace promotions
