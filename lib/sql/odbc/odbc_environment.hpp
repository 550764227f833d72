// The process-wide ODBC environment, RAII handles and the reading of ODBC diagnostics.
#pragma once

#include "sql/error.hpp"

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

namespace sql::odbc {

// The ODBC 3 environment shared by every connection, created on first use; null when the
// driver manager refused it.
SQLHENV environment();

// Owns one ODBC handle of the given type and frees it.
template <SQLSMALLINT Type>
class Handle {
public:
    Handle() = default;
    explicit Handle(SQLHANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = other.release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    SQLHANDLE get() const { return handle_; }
    SQLHANDLE release() {
        SQLHANDLE h = handle_;
        handle_ = SQL_NULL_HANDLE;
        return h;
    }
    void reset() {
        if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(Type, handle_);
        handle_ = SQL_NULL_HANDLE;
    }

private:
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using StatementHandle = Handle<SQL_HANDLE_STMT>;

// The diagnostic records of a handle as one error: the first record's SQLSTATE (or the
// first of class 08, connection exception, when a later record has one), the
// messages without their vendor tags ("[unixODBC][FreeTDS][SQL Server]"), joined by "; ",
// with `secret` masked (scrub). `fallback` is used when there is no record.
Error diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback,
                  std::string_view secret);

// Passwords shorter than this are not looked for in texts (they would match ordinary words).
inline constexpr std::size_t kMaskedSecretBytes = 4;

// Masks every whole occurrence of the secret (not inside a longer word) when it is at
// least kMaskedSecretBytes long, and any "PWD=..." part of a connection string.
std::string scrub(std::string text, std::string_view secret);

}  // namespace sql::odbc
