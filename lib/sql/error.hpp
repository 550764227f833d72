// Errors as values: sql::Error carries the database's own text, sql::Result<T> a value or an error.
#pragma once

#include <fmt/format.h>

#include "result/result.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sql {

struct Error {
    // The database's (or driver's) own text, with vendor tags such as "[FreeTDS]" removed.
    // Never holds the database password.
    std::string message;
    // The five-character SQLSTATE where the driver gives one ("08001", "23000"), else empty.
    std::string sqlstate;

    // The statement, or the wait for a connection, took longer than the pool's time limit
    // (Config::query_timeout): the database is slow, holds a lock too long or does not
    // answer at all. A database failure like any other, which a page may tell apart.
    bool timed_out() const { return sqlstate == "HYT00" || sqlstate == "HYT01"; }
};

// The SQLSTATE of a time limit that passed, as ODBC names it.
inline constexpr const char* kTimedOut = "HYT00";

// A value or the database's error.
template <class T>
using Result = tarvo::Result<T, Error>;

}  // namespace sql

// An error prints as its text, so log lines can say logging::out("❌ ... {}", result.error()).
template <>
struct fmt::formatter<sql::Error> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const sql::Error& error, Context& context) const {
        return fmt::formatter<std::string_view>::format(error.message, context);
    }
};
