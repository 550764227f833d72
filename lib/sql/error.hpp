// Errors as values: sql::Error carries the database's own text, sql::Result<T> a value or an error.
#pragma once

#include <fmt/format.h>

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

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace sql

// An error prints as its text, so log lines can say logging::out("❌ ... {}", result.error()).
template <>
struct fmt::formatter<sql::Error> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const sql::Error& error, Context& context) const {
        return fmt::formatter<std::string_view>::format(error.message, context);
    }
};
