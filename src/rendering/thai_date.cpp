#include "rendering/thai_date.hpp"

#include <fmt/format.h>

namespace rendering {

const std::array<std::string_view, 12> thaiMonthNames{
    "มกราคม", "กุมภาพันธ์", "มีนาคม", "เมษายน", "พฤษภาคม", "มิถุนายน",
    "กรกฎาคม", "สิงหาคม", "กันยายน", "ตุลาคม", "พฤศจิกายน", "ธันวาคม",
};

namespace {

bool zero_instant(const sql::DateTime& t) { return t == sql::DateTime{}; }

}  // namespace

std::string thaiLongDate(const StoredTime& value) {
    if (!value || value->year <= 1 || value->month < 1 || value->month > 12) return {};
    return fmt::format("{} {} {}", value->day, thaiMonthNames[value->month - 1], thaiYear(value->year));
}

std::string thaiClockTime(const StoredTime& value) {
    if (!value || zero_instant(*value)) return {};
    return fmt::format("{:02}:{:02}:{:02} น.", value->hour, value->minute, value->second);
}

std::string thaiShortClockTime(const StoredTime& value) {
    if (!value || zero_instant(*value)) return {};
    return fmt::format("{:02}:{:02} น.", value->hour, value->minute);
}

std::string plainClockTime(const StoredTime& value) {
    if (!value) return {};
    return fmt::format("{:02}:{:02}", value->hour, value->minute);
}

sql::DateTime fromLocalTime(const std::tm& local) {
    sql::DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

std::string storageDate(const std::tm& local) {
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string storageTime(const std::tm& local) {
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace rendering
