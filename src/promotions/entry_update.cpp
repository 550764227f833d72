// "/api/promotion/update": corrects what staff published about an entry, promotion or news
// item: its title, its date and time, and whether it shows. Same session, form and reply
// conventions as "/api/news/update", and like it records who changed the entry and when.
#include <chrono>
#include <string>
#include <string_view>

#include "log/log.hpp"
#include "promotions/content_form.hpp"
#include "promotions/entries_sql.hpp"
#include "promotions/routes.hpp"
#include "sql/pool.hpp"
#include "staff/auth.hpp"
#include "text/text.hpp"
#include "web/reply.hpp"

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

// A correction of an entry (promotions.entry_update): the date and time as the form sent
// them, once they are known to be a date and a time.
struct EntryCorrection {
    std::string PN_NAME, PN_DATE, PN_TIME, PN_STATUSCLOSE, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT;
    std::int64_t PN_ID = 0;
};
TARVO_RECORD(EntryCorrection, PN_NAME, PN_DATE, PN_TIME, PN_STATUSCLOSE, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT, PN_ID)

}  // namespace

void correct_entry(const web::Call& call, const web::FormInput& form) {
    const EntryCorrection correction{
        .PN_NAME = news_title(text::trim_space(form.value("PN_NAME"))),
        .PN_DATE = form.value("PN_DATE"),
        .PN_TIME = form.value("PN_TIME"),
        .PN_STATUSCLOSE = form.value("PN_STATUSCLOSE"),
        .US_NAMEEDIT = staff::session_user_name(call.app, call.request),
        .PN_DATEEDIT = form.value("PN_DATEEDIT"),
        .PN_TIMEEDIT = form.value("PN_TIMEEDIT"),
        .PN_ID = form_entry_id(form.value("PN_ID")),
    };
    if (correction.PN_NAME.empty()) return web::outcome(call.response, false, kNoTitle);
    if (!is_form_date(correction.PN_DATE) || !is_form_time(correction.PN_TIME)) {
        return web::outcome(call.response, false, kBadDate);
    }
    if (correction.PN_STATUSCLOSE != "O" && correction.PN_STATUSCLOSE != "C") {
        return web::outcome(call.response, false, kBadState);
    }

    auto updated = call.app.db->exec(sql_text::kEntryUpdate, correction);
    if (!updated.ok()) {
        logging::out("❌ Error updating entry {}: {}", correction.PN_ID, updated.error());
        return web::outcome(call.response, false, kUpdateFailed);
    }
    if (updated.value() == 0) return web::outcome(call.response, false, kNoEntry);
    logging::out("✅ Updated entry {}", correction.PN_ID);
    web::outcome(call.response, true, kUpdated);
}

}  // namespace promotions
