// to_int, to_date and to_time: SQL Server's conversions of text parameters, for SQLite.
// Compiled into tarvo_sql and, with TARVO_SQLITE_EXTENSION, into a loadable extension.
#ifdef TARVO_SQLITE_EXTENSION
#include <sqlite3ext.h>
// Declares the API pointer that SQLITE_EXTENSION_INIT1 defines in extension.cpp. In the extension
// build the sqlite3_* calls below go through it, so it must be set by the entry point before
// register_functions runs.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include "sql/sqlite/functions.hpp"
#include "sql/sqlite/thai_order.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sql::sqlite {
namespace {

// The range of SQL Server's INT, held in 64 bits so that values just outside it can be compared
// without overflow.
constexpr std::int64_t kIntMin = -2147483648LL;
constexpr std::int64_t kIntMax = 2147483647LL;
constexpr const char* kDateTimeFailure = "Conversion failed when converting date and/or time from character string.";

// Only narrows the view and copies nothing, so the result is valid as long as the argument's text
// is.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::string_view argument_text(sqlite3_value* value) {
    // The text is fetched before its length: sqlite3_value_text may convert the value, and
    // sqlite3_value_bytes then gives the size of the converted form.
    const unsigned char* text = sqlite3_value_text(value);
    return text ? std::string_view(reinterpret_cast<const char*>(text), sqlite3_value_bytes(value)) : std::string_view();
}

void fail_int(sqlite3_context* context, std::string_view text, bool overflow) {
    std::string message = overflow ? "The conversion of the nvarchar value '" + std::string(text) + "' overflowed an int column."
                                   : "Conversion failed when converting the nvarchar value '" + std::string(text) + "' to data type int.";
    // SQLite copies the message, so the local string may end with this function.
    sqlite3_result_error(context, message.c_str(), -1);
}

// Integers and reals are range-checked directly; text, and blobs read as text, go through the
// digit loop below. Each path ends in a result or an error set on the context.
void to_int(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* value = argv[0];
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            sqlite3_result_null(context);
            return;
        case SQLITE_INTEGER: {
            std::int64_t v = sqlite3_value_int64(value);
            if (v < kIntMin || v > kIntMax) return fail_int(context, std::to_string(v), true);
            sqlite3_result_int64(context, v);
            return;
        }
        case SQLITE_FLOAT: {
            // Cut toward zero before the range check: 1.9 gives 1 and -1.9 gives -1, and
            // 2147483647.5 still fits.
            double v = std::trunc(sqlite3_value_double(value));
            // The check must come before the cast, since casting a double that is out of range is
            // undefined. Written as a negated "inside", it would also refuse a NaN.
            if (!(v >= static_cast<double>(kIntMin) && v <= static_cast<double>(kIntMax))) {
                return fail_int(context, std::to_string(sqlite3_value_double(value)), true);
            }
            sqlite3_result_int64(context, static_cast<std::int64_t>(v));
            return;
        }
        default:
            break;
    }
    std::string_view original = argument_text(value);
    std::string_view text = trimmed(original);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // A lone sign is an error, while text that is empty after trimming skips the loop and
        // gives 0. The messages quote the original text, blanks and sign included.
        if (text.empty()) return fail_int(context, original, false);
    }
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fail_int(context, original, false);
        v = v * 10 + (c - '0');
        // Stopping here keeps v far from the 64-bit limit however many digits follow. One more
        // than kIntMax has to pass because the sign is applied later: "-2147483648" reaches
        // 2147483648 and becomes kIntMin, while the same digits without the minus are refused by
        // the range check after the loop.
        if (v > kIntMax + 1) return fail_int(context, original, true);
    }
    if (negative) v = -v;
    if (v < kIntMin || v > kIntMax) return fail_int(context, original, true);
    sqlite3_result_int64(context, v);
}

// Reads exactly `count` digits at `pos`; too short a text or a character other than a digit gives
// false. `out` may then hold a partial number, so callers use it only after true.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool valid_date(int year, int month, int day) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    // Century years are leap only when divisible by 400: 2000 has a 29 February, 1900 does not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

// "YYYY-MM-DD", "YYYY/MM/DD" or "YYYYMMDD" at the start; `rest` gets what follows.
bool parse_date(std::string_view text, int& y, int& m, int& d, std::string_view& rest) {
    // Both separators must be the same character, so "2024-05/06" fails here, and also in the
    // compact form below, where "-0" is not a month. The size check comes first because it guards
    // the reads at 4 and 7.
    if (text.size() >= 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4] &&
        digits(text, 0, 4, y) && digits(text, 5, 2, m) && digits(text, 8, 2, d)) {
        rest = text.substr(10);
    } else if (text.size() >= 8 && digits(text, 0, 4, y) && digits(text, 4, 2, m) && digits(text, 6, 2, d)) {
        rest = text.substr(8);
    } else {
        return false;
    }
    // `rest` is already set when an impossible date such as 2024-02-30 is refused here, so callers
    // must look at the result first.
    return valid_date(y, m, d);
}

// "H:MM", "HH:MM", "HH:MM:SS", "HH:MM:SS.fff" as the whole text.
bool parse_time(std::string_view text, int& h, int& m, int& s) {
    std::size_t colon = text.find(':');
    // The colon's position gives the width of the hour, one or two digits.
    if (colon == 0 || colon == std::string_view::npos || colon > 2 || !digits(text, 0, colon, h)) return false;
    if (!digits(text, colon + 1, 2, m)) return false;
    // Just past the minutes: in "9:05:07" the colon is at 1, so pos is 4, where the second colon
    // must stand; the seconds then move pos to 7, the end of the text.
    std::size_t pos = colon + 3;
    s = 0;
    if (pos < text.size()) {
        if (text[pos] != ':' || !digits(text, pos + 1, 2, s)) return false;
        pos += 3;
        if (pos < text.size()) {
            // A dot must be followed by at least one digit. The fraction is only checked, not
            // rounded: "10:20:30.9" stays at second 30.
            if (text[pos] != '.' || pos + 1 == text.size()) return false;
            for (std::size_t i = pos + 1; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9') return false;
            }
        }
    }
    return h < 24 && m < 60 && s < 60;
}

void to_date(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    std::string_view text = trimmed(argument_text(argv[0]));
    // Empty text becomes the date SQL Server gives for it. SQLITE_STATIC fits because a literal
    // outlives the statement.
    if (text.empty()) return sqlite3_result_text(context, "1900-01-01", -1, SQLITE_STATIC);
    int y = 0, m = 0, d = 0;
    std::string_view rest;
    if (!parse_date(text, y, m, d, rest)) return sqlite3_result_error(context, kDateTimeFailure, -1);
    rest = trimmed(rest);
    if (!rest.empty()) {
        if (rest.front() == 'T') rest.remove_prefix(1);
        int h = 0, mi = 0, s = 0;
        // The time is dropped from the result but still has to be valid: "2024-05-06 25:00" fails,
        // and so does a "T" with nothing after it.
        if (!parse_time(trimmed(rest), h, mi, s)) return sqlite3_result_error(context, kDateTimeFailure, -1);
    }
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `out` lives on this
    // function's stack.
    sqlite3_result_text(context, out, -1, SQLITE_TRANSIENT);
}

void to_time(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    std::string_view text = trimmed(argument_text(argv[0]));
    if (text.empty()) return sqlite3_result_text(context, "00:00:00", -1, SQLITE_STATIC);
    int y = 0, mo = 0, d = 0;
    std::string_view rest;
    // "HH:MM:SS" has eight characters, so only longer text is tried as a date. A longer time such
    // as "10:20:30.5" does not parse as one and goes on unchanged. A date with no time after it
    // leaves an empty text, which parse_time refuses.
    if (text.size() > 8 && parse_date(text, y, mo, d, rest)) {
        text = trimmed(rest);
        if (!text.empty() && text.front() == 'T') text.remove_prefix(1);
    }
    int h = 0, m = 0, s = 0;
    if (!parse_time(text, h, m, s)) return sqlite3_result_error(context, kDateTimeFailure, -1);
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, m, s);
    sqlite3_result_text(context, out, -1, SQLITE_TRANSIENT);
}

}  // namespace

namespace {

// SQLite passes lengths and does not promise a terminating zero, hence the views built with
// explicit sizes. Indexes that use the collation store its order, so changing how names compare
// requires rebuilding them.
int thai_collation(void*, int a_length, const void* a, int b_length, const void* b) {
    return compare_thai(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(a_length)),
                        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(b_length)));
}

}  // namespace

int register_functions(sqlite3* db) {
    // Deterministic means the same argument gives the same result. SQLite may then evaluate a call
    // with a constant argument once and accepts the functions in index expressions, so they must
    // not depend on time or settings.
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Function {
        const char* name;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    // Each function is registered for exactly one argument; a call with another number of them
    // fails when the statement is compiled. The first failing registration ends the loop, and
    // those already made stay on the connection.
    for (const Function& f : {Function{"to_int", to_int}, Function{"to_date", to_date}, Function{"to_time", to_time}}) {
        int rc = sqlite3_create_function_v2(db, f.name, 1, kFlags, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
    }
    return sqlite3_create_collation_v2(db, kThaiCollation, SQLITE_UTF8, nullptr, thai_collation, nullptr);
}

}  // namespace sql::sqlite
