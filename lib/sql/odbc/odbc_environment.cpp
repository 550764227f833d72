// The shared ODBC environment and diagnostics that never carry the password.
#include "sql/odbc/odbc_environment.hpp"

#include <cctype>
#include <vector>

namespace sql::odbc {

// Creates the one ODBC environment on first use and turns the diagnostic records of a handle into
// a single Error. Messages pass from SQLGetDiagRec through tag stripping and duplicate removal
// into one joined text, which is masked last so that the fallback text is masked too. The
// environment is the only state kept between calls: it is built once even when threads race for
// it, and a failure stays null for the life of the process instead of being retried.
SQLHENV environment() {
    // The driver manager is thread-safe; one environment serves every connection and is
    // never freed, like the pool it serves.
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return SQLHENV{SQL_NULL_HENV};
        // ODBC requires the version to be set before a connection handle is allocated from this
        // environment.
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, h);
            return SQLHENV{SQL_NULL_HENV};
        }
        return h;
    }();
    return env;
}

std::string scrub(std::string text, std::string_view secret) {
    // Only whole occurrences of a password long enough to stand out: masking every "x" of
    // a one-letter password garbles the text and shows where the letter is not.
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    if (secret.size() >= kMaskedSecretBytes) {
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1)) {
            const std::size_t end = at + secret.size();
            const bool whole = (at == 0 || !word(text[at - 1]) || !word(secret.front())) &&
                               (end == text.size() || !word(text[end]) || !word(secret.back()));
            if (!whole) continue;
            text.replace(at, secret.size(), "***");
            at += 2;
        }
    }
    // A driver that echoes the connection string must not echo the password either.
    for (std::size_t at = 0; at + 4 <= text.size(); ++at) {
        if (std::toupper(static_cast<unsigned char>(text[at])) == 'P' &&
            std::toupper(static_cast<unsigned char>(text[at + 1])) == 'W' &&
            std::toupper(static_cast<unsigned char>(text[at + 2])) == 'D' && text[at + 3] == '=' &&
            (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])))) {
            std::size_t end = text.find(';', at + 4);
            if (end == std::string::npos) end = text.size();
            text.replace(at + 4, end - (at + 4), "***");
            at += 6;
        }
    }
    return text;
}

namespace {
// "[unixODBC][FreeTDS][SQL Server]Login failed" -> "Login failed"
std::string_view without_tags(std::string_view message) {
    while (!message.empty() && message.front() == '[') {
        std::size_t close = message.find(']');
        // An unclosed bracket is message text, not a tag, and is kept.
        if (close == std::string_view::npos) break;
        message.remove_prefix(close + 1);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
    return message;
}
}  // namespace

Error diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string_view fallback,
                  std::string_view secret) {
    Error error;
    std::vector<std::string> seen;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
        // The reported length excludes the terminator, so a 1024-byte buffer holds at most 1023
        // characters. A longer message is read again from the same record with room for length +
        // 1.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(length + 1);
            rc = SQLGetDiagRec(type, handle, record, state, &native, message.data(),
                               static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        std::string_view sqlstate(reinterpret_cast<const char*>(state));
        // The first record's state, unless a later one says the link broke (class 08).
        if (error.sqlstate.empty() || (sqlstate.starts_with("08") && !error.sqlstate.starts_with("08"))) {
            error.sqlstate = std::string(sqlstate);
        }
        std::string text(without_tags(std::string_view(reinterpret_cast<const char*>(message.data()),
                                                       std::min<std::size_t>(length, message.size() - 1))));
        bool duplicate = false;
        for (const auto& s : seen) duplicate = duplicate || s == text;
        // The state was already taken above, so a record skipped here can still supply the
        // SQLSTATE.
        if (text.empty() || duplicate) continue;
        if (!error.message.empty()) error.message += "; ";
        error.message += text;
        seen.push_back(std::move(text));
    }
    if (error.message.empty()) error.message = std::string(fallback);
    error.message = scrub(std::move(error.message), secret);
    return error;
}

}  // namespace sql::odbc
