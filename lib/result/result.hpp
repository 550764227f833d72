// A value or the reason there is none: what a function that can fail returns, at every
// boundary of the site (database, input, files, mail), instead of an exception or an
// empty-means-success text.
//
//   tarvo::Result<Branch> found = read_branch(code);        // E defaults to a text
//   if (!found) return log_and_refuse(found.error());
//   use(found.value());
//
//   tarvo::Result<void, sql::Error> done = pool.exec(...);  // success carries no value
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarvo {

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    template <class U = T>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Result>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}  // NOLINT: a value is a success
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}           // NOLINT: an error is a failure

    // Tells a failure apart where T and E could both be made from the same thing (two texts).
    static Result failure(E error) { return Result(std::move(error)); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)) {}  // NOLINT: an error is a failure
    static Result failure(E error) { return Result(std::move(error)); }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return *error_; }

private:
    std::optional<E> error_;
};

}  // namespace tarvo
