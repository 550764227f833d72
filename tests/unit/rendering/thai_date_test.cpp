/*
 * Checks how stored dates and clock times are written in Thai, from three sources: an optional
 * DateTime, the server's std::tm, and plain text. The Thai forms use the Buddhist year, which is
 * the stored year plus 543.
 */
#include <gtest/gtest.h>

#include "rendering/thai_date.hpp"

using namespace rendering;

namespace {

// Parts left out are zero, so a bare date means midnight.
sql::DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ns = 0) {
    sql::DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.nanos = ns;
    return t;
}

}  // namespace

TEST(ThaiDate, LongDateWithThaiMonthAndBuddhistYear) {
    struct Case {
        StoredTime value;
        const char* text;
    } cases[] = {
        {at(2024, 1, 1), "1 มกราคม 2567"},
        {at(2024, 12, 31, 23, 59, 59), "31 ธันวาคม 2567"},
        {at(2024, 1, 5), "5 มกราคม 2567"},
        {at(2025, 1, 31), "31 มกราคม 2568"},
        {at(2025, 3, 5), "5 มีนาคม 2568"},
        {at(1, 1, 1), ""},
        {at(1, 6, 15, 10), ""},
        {std::nullopt, ""},
    };
    // 2024 becomes 2567. Year 1 stands for no date and gives an empty text whatever the month, day
    // and hour.
    for (const auto& c : cases) EXPECT_EQ(thai_long_date(c.value), c.text);
}

TEST(ThaiDate, ClockFormsAndTheirAbsentValues) {
    struct Case {
        StoredTime value;
        const char* clock;
        const char* short_clock;
        const char* plain;
    } cases[] = {
        {at(1, 1, 1, 9, 3, 7), "09:03:07 น.", "09:03 น.", "09:03"},
        {at(1, 1, 1, 14, 5, 9), "14:05:09 น.", "14:05 น.", "14:05"},
        {at(1, 1, 1), "", "", "00:00"},
        {at(1, 1, 1, 0, 0, 0, 5), "00:00:00 น.", "00:00 น.", "00:00"},
        {at(2024, 1, 5), "00:00:00 น.", "00:00 น.", "00:00"},
        {std::nullopt, "", "", ""},
    };
    // Midnight on 1 January of year 1 counts as absent in the two Thai forms, but a mere 5
    // nanoseconds more makes it a time. The plain form is empty just for nullopt.
    for (const auto& c : cases) {
        EXPECT_EQ(thai_clock_time(c.value), c.clock);
        EXPECT_EQ(thai_short_clock_time(c.value), c.short_clock);
        EXPECT_EQ(plain_clock_time(c.value), c.plain);
    }
}

TEST(ThaiDate, StorageFormsOfTheServerClock) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so month 0 is January.
    t.tm_year = 2025 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(storage_date(t), "2025-01-05");
    EXPECT_EQ(storage_time(t), "14:05:09");
    EXPECT_EQ(thai_long_date(from_local_time(t)), "5 มกราคม 2568");
}

TEST(ThaiDate, StoredTextsInTheThaiFormsAndAnythingElseAsItIs) {
    struct Case {
        const char* text;
        const char* date;  // thai_date_text
        const char* time;  // thai_time_text
    } cases[] = {
        {"2026-11-26", "26 พฤศจิกายน 2569", "2026-11-26"},
        {"2026-01-05 18:01:00", "5 มกราคม 2569 18:01:00 น.", "2026-01-05 18:01:00"},
        {"2026-12-31T23:59", "31 ธันวาคม 2569 23:59 น.", "2026-12-31T23:59"},
        {"18:01:00", "18:01:00", "18:01:00 น."},
        {"07:05", "07:05", "07:05 น."},
        {"", "", ""},
        {"2026-13-01", "2026-13-01", "2026-13-01"},
        {"2026-11-26 25:00:00", "2026-11-26 25:00:00", "2026-11-26 25:00:00"},
        {"2026-11-26 18:01:00 extra", "2026-11-26 18:01:00 extra", "2026-11-26 18:01:00 extra"},
        {"24:00:00", "24:00:00", "24:00:00"},
        {"18:01:0", "18:01:0", "18:01:0"},
        {"26/11/2026", "26/11/2026", "26/11/2026"},
    };
    // Text that does not fit as a whole comes back unchanged: a valid date followed by 25:00:00 is
    // not half converted. thai_date_text needs a date, with or without a time, while
    // thai_time_text takes a clock time alone.
    for (const auto& c : cases) {
        EXPECT_EQ(thai_date_text(c.text), c.date) << c.text;
        EXPECT_EQ(thai_time_text(c.text), c.time) << c.text;
    }
}
