#include "rendering/thai_date.hpp"

#include <fmt/format.h>

namespace rendering {

const std::array<std::string_view, 12> thaiMonthNames{
    "มกราคม", "กุมภาพันธ์", "มีนาคม", "เมษายน", "พฤษภาคม", "มิถุนายน",
    "กรกฎาคม", "สิงหาคม", "กันยายน", "ตุลาคม", "พฤศจิกายน", "ธันวาคม",
};

namespace {

bool zero_instant(const sql::DateTime& t) { return t == sql::DateTime{}; }

// The number of `digits` digits at text[at], or -1.
int number_at(std::string_view text, std::size_t at, std::size_t digits) {
    // Tested before any character is read, so a caller may ask for positions past the end of a
    // short text and simply gets -1.
    if (at + digits > text.size()) return -1;
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// "HH:MM" or "HH:MM:SS" exactly, as "HH:MM[:SS] น."; empty when text is not one.
std::string clock_text(std::string_view text) {
    const int hour = number_at(text, 0, 2), minute = number_at(text, 3, 2);
    // text[2] is read last: a minute that is not negative proves the text has at least five
    // characters.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || text[2] != ':') return {};
    if (text.size() == 5) return fmt::format("{:02}:{:02} น.", hour, minute);
    const int second = number_at(text, 6, 2);
    // The length is tested before text[5]; a text of six or seven characters has already given a
    // second of -1.
    if (text.size() != 8 || text[5] != ':' || second < 0 || second > 59) return {};
    return fmt::format("{:02}:{:02}:{:02} น.", hour, minute, second);
}

}  // namespace

std::string thai_long_date(const StoredTime& value) {
    if (!value || value->year <= 1 || value->month < 1 || value->month > 12) return {};
    return fmt::format("{} {} {}", value->day, thaiMonthNames[value->month - 1], thai_year(value->year));
}

std::string thai_clock_time(const StoredTime& value) {
    if (!value || zero_instant(*value)) return {};
    return fmt::format("{:02}:{:02}:{:02} น.", value->hour, value->minute, value->second);
}

std::string thai_short_clock_time(const StoredTime& value) {
    if (!value || zero_instant(*value)) return {};
    return fmt::format("{:02}:{:02} น.", value->hour, value->minute);
}

std::string plain_clock_time(const StoredTime& value) {
    if (!value) return {};
    return fmt::format("{:02}:{:02}", value->hour, value->minute);
}

std::string field_date(const StoredTime& value) {
    if (!value || value->year <= 1) return {};
    return fmt::format("{:04}-{:02}-{:02}", value->year, value->month, value->day);
}

std::string field_time(const StoredTime& value) {
    if (!value) return {};
    return fmt::format("{:02}:{:02}:{:02}", value->hour, value->minute, value->second);
}

std::string thai_date_text(std::string_view text) {
    const int year = number_at(text, 0, 4), month = number_at(text, 5, 2), day = number_at(text, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-' || text[7] != '-')
        return std::string(text);
    std::string date = fmt::format("{} {} {}", day, thaiMonthNames[month - 1], thai_year(year));
    if (text.size() == 10) return date;
    std::string clock = text[10] == ' ' || text[10] == 'T' ? clock_text(text.substr(11)) : std::string();
    return clock.empty() ? std::string(text) : date + " " + clock;
}

std::string thai_time_text(std::string_view text) {
    std::string clock = clock_text(text);
    return clock.empty() ? std::string(text) : clock;
}

sql::DateTime from_local_time(const std::tm& local) {
    sql::DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

std::string storage_date(const std::tm& local) {
    return fmt::format("{:04}-{:02}-{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string storage_time(const std::tm& local) {
    return fmt::format("{:02}:{:02}:{:02}", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace rendering
