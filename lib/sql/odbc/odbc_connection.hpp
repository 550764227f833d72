// The ODBC driver: SQL Server through FreeTDS in production, and the embedded SQLite
// database through the SQLite ODBC driver so that tests run this code for real.
#pragma once

#include "sql/config.hpp"
#include "sql/connection.hpp"
#include "sql/statement.hpp"
#include "sql/value.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace sql::odbc {

// How statement texts and transactions are handed to the ODBC driver.
enum class Flavor {
    // Every statement runs as  EXEC sp_executesql ?, N'@p1 NVARCHAR(50), @p2 INT', ?, ?
    // with its own text bound as the first value, so the text stays word for word with its
    // @pN markers. (Prefixing "DECLARE @p1 ... = ?" would not do: FreeTDS renames each "?"
    // to @P1, @P2, ..., which on a case-insensitive server collide with @p1, @p2.)
    // Transactions switch autocommit off and end with SQLEndTran, always explicitly.
    SqlServer,
    // The SQLite ODBC driver knows only "?" markers and one statement per call: each @pN is
    // replaced by "?" and bound once per occurrence, and a text of several statements runs
    // them one by one inside BEGIN IMMEDIATE ... COMMIT (or a savepoint within a transaction).
    Sqlite,
};

struct Settings {
    Flavor flavor = Flavor::SqlServer;
    std::string connection_string;
    // Masked in every error text.
    std::string secret;
    // Run once on each new connection (the SQLite flavor attaches its two databases).
    std::vector<std::string> setup;
    // SQL_ATTR_QUERY_TIMEOUT of every statement; zero: none.
    std::chrono::seconds statement_timeout{0};
    // For the error texts: the time limit a caller waits, and with DB_ENCRYPT=require what
    // the server's certificate is checked against.
    std::chrono::seconds query_timeout{0};
    std::string certificate_check;
};

// FreeTDS cancels a statement whose server has not answered within its timeout, then waits
// as long again for the server to acknowledge the cancel before it drops the connection:
// half of the caller's limit for each, so that a server that does not answer at all is
// given up on within the limit.
std::chrono::seconds statement_timeout(std::chrono::seconds query_timeout);

// A text made ready for the ODBC driver: the text it executes and, for each "?" in it in
// order, which value fills it (the index into the params, or -1 for the statement's own
// text, which sp_executesql receives as its first value).
struct Call {
    std::string text;
    std::vector<int> params;
};

// The SQL Server flavor's call for a text: the text itself when it has no markers, else
//   EXEC sp_executesql ?, N'@p1 NVARCHAR(50), @p2 INT, @p3 DATE', ?, ?, ?
// with each value declared as `types` says, or, where no types are given, by the value
// (BIGINT, FLOAT, NVARCHAR(4000), NVARCHAR(MAX) beyond 4000 characters). A text longer
// than its declared length is declared (N)VARCHAR(MAX) instead of being cut.
Result<Call> sqlserver_call(std::string_view text, const ParamTypes& types, const Params& params);

// The connection string for SQL Server, or an error naming the setting it cannot carry.
Result<std::string> sqlserver_connection_string(const Config& config);
// The settings for SQL Server: that connection string, the password to keep out of error
// texts, the statements' time limit.
Result<Settings> sqlserver_settings(const Config& config);
// The settings for the embedded database reached through the SQLite ODBC driver.
Result<Settings> sqlite_settings(const Config& config);

// Opens a connection; `login_timeout` bounds the opening (SQL_ATTR_LOGIN_TIMEOUT; zero: the
// driver's own, which for FreeTDS is none at all).
Result<std::unique_ptr<detail::Connection>> connect(const Settings& settings, std::chrono::seconds login_timeout);

}  // namespace sql::odbc
