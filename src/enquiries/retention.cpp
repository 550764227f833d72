/*
 * Turns the stored number of months into a cut-off date and deletes the enquiries from before it.
 * purge_expired runs that chain from the database each time and takes no month count from its
 * caller, so the settings endpoint has to write the new value before it purges. A missing,
 * unreadable or zero setting ends in no deletion at all.
 */
#include "enquiries/retention.hpp"

#include <charconv>
#include <chrono>

#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "json/reader.hpp"
#include "web/reply.hpp"
#include "enquiries/enquiries_sql.hpp"
#include "log/log.hpp"
#include "text/text.hpp"

#include <fmt/format.h>

namespace enquiries {

namespace {

struct SettingsRequest {
    // Starts outside the accepted 0 to 120, so a value left unset is refused and not taken as 0,
    // which would keep everything.
    std::int64_t retentionMonths = -1;
};
TARVO_RECORD(SettingsRequest, retentionMonths)

}  // namespace

std::optional<int> retention_months(const dealer::DealerSettings& settings) {
    auto found = settings.find(kRetentionSetting);
    if (found == settings.end()) return std::nullopt;
    const std::string_view text = text::trim_space(found->second);
    int months = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), months);
    // The whole text must be the number: "24x" stops from_chars before the end and is refused.
    // "0", which the endpoint stores for keeping everything, gives the same empty result as a
    // missing setting.
    if (ec != std::errc{} || end != text.data() + text.size() || months < 1 || months > kLongestRetentionMonths) {
        return std::nullopt;
    }
    return months;
}

std::string first_kept_day(const std::tm& today, int months) {
    using namespace std::chrono;
    const year_month_day day{year{today.tm_year + 1900}, month{static_cast<unsigned>(today.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(today.tm_mday)}};
    // Only the year and month move here and the day stays: 2026-05-31 less three months is
    // 2026-02-31, which ok() rejects and the next line turns into 2026-02-28.
    year_month_day kept = day - std::chrono::months{months};
    if (!kept.ok()) kept = year_month_day_last{kept.year(), month_day_last{kept.month()}};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(kept.year()), static_cast<unsigned>(kept.month()),
                       static_cast<unsigned>(kept.day()));
}

sql::Result<std::int64_t> purge_expired(const web::App& app) {
    auto settings = dealer::read_dealer_settings(*app.db);
    if (!settings.ok()) return settings.error();
    const auto months = retention_months(settings.value());
    // Having no limit counts as success with nothing deleted, and the delete statement is not run.
    if (!months) return std::int64_t{0};
    auto deleted = app.db->exec(sql_text::kDeleteBefore, {first_kept_day(app.local_now(), *months)});
    if (deleted.ok() && deleted.value() > 0) {
        logging::out("Enquiries older than {} months deleted: {}", *months, deleted.value());
    }
    return deleted;
}

http::Handler enquiry_settings(const web::App& app) {
    return [&app](http::Request& request, http::Response& response) {
        if (!staff::endpoint_check(app, request, response)) return;
        if (!web::require_post_json_first(request, response)) return;
        auto read = json::read<SettingsRequest>(*request.body);
        if (!read.ok()) return web::outcome(response, false, "Invalid request", 400);
        const std::int64_t months = read.value.retentionMonths;
        // Checked at 64 bits, so a huge number is refused here; once stored, retention_months
        // would read it as no limit.
        if (months < 0 || months > kLongestRetentionMonths) {
            return web::outcome(response, false, "ระยะเวลาเก็บข้อมูลต้องเป็น 0 (เก็บตลอด) ถึง 120 เดือน");
        }
        auto written = dealer::write_dealer_setting(*app.db, kRetentionSetting, std::to_string(months),
                                                  staff::session_user_name(app, request));
        if (!written.ok()) {
            logging::out("❌ Error saving the enquiry retention: {}", written.error().message);
            return web::outcome(response, false, "บันทึกไม่สำเร็จ กรุณาลองใหม่");
        }
        // Runs after the write because purge_expired reads the setting back from the database. A
        // failure is only logged: the new value is already saved, so the reply still reports
        // success, without a deleted count.
        auto purged = purge_expired(app);
        if (!purged.ok()) logging::out("❌ Error deleting old enquiries: {}", purged.error().message);
        web::outcome(response, true,
                      months == 0 ? std::string("บันทึกแล้ว: เก็บข้อมูลการติดต่อไว้ตลอด")
                                  : fmt::format("บันทึกแล้ว: เก็บข้อมูลการติดต่อ {} เดือน{}", months,
                                                purged.ok() && purged.value() > 0
                                                    ? fmt::format(" (ลบรายการที่เก่ากว่านั้น {} รายการ)", purged.value())
                                                    : std::string()));
    };
}

}  // namespace enquiries
