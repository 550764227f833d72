// Connection settings of a pool and the SQL dialect they select.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace sql {

// Which text of a Statement a pool runs.
enum class Dialect { SqlServer, Sqlite };

// How the connection to SQL Server is encrypted.
enum class Encryption {
    // Nothing is encrypted, the login packet included.
    Off,
    // The login is encrypted whenever the server can encrypt, everything when the server
    // demands it; a server that cannot encrypt is still reached.
    Request,
    // Everything is encrypted and the server's certificate is checked against the trusted
    // certificate authorities (ca_file, or the system's) and the server's host name.
    Require,
};

struct Config {
    // "sqlserver" (ODBC, production), "sqlite" (the embedded database), or "odbc-sqlite":
    // the ODBC driver code talking to the embedded database through the SQLite ODBC driver,
    // which exists so tests can run the ODBC code for real.
    std::string driver = "sqlserver";
    // SQL Server host; for "sqlite" and "odbc-sqlite" the folder holding TARVODB.db and CONFIG.db.
    std::string server;
    int port = 1433;
    std::string user;
    std::string password;
    // The database the SQL Server login lands in; statements use three-part names anyway.
    std::string database = "CONFIG";
    Encryption encryption = Encryption::Request;
    // With Encryption::Require: a PEM file of the certificate authorities that may sign the
    // server's certificate; empty for the system's trusted authorities.
    std::string ca_file;
    // How long opening a SQL Server connection (TCP, pre-login, TLS, login) may take. A
    // connection opened for a statement gets no longer than query_timeout.
    std::chrono::seconds login_timeout{15};
    // The most a caller waits for one statement (or for a connection to run it on): a
    // statement that runs longer is cancelled and fails, a server that does not answer at
    // all is given up on. SQL Server: half of it for the statement, then as long for the
    // server to acknowledge the cancel (SQL_ATTR_QUERY_TIMEOUT); SQLite: the statement's
    // own work and its waits for another connection's lock together.
    std::chrono::seconds query_timeout{10};
    // The most connections the pool holds at once, lent and idle together (0: the pool's
    // own default, limits::kDefaultPoolSize); a caller that finds them all lent waits for
    // one to come back, at most query_timeout.
    std::size_t pool_max = 0;
    // ODBC driver name for "sqlserver"; "odbc-sqlite" uses "SQLite3" when this is left at FreeTDS.
    std::string odbc_driver = "FreeTDS";
    // "odbc-sqlite" only: a SQLite loadable extension giving the SQLite functions of
    // sqlite/functions.hpp to the ODBC driver's connections.
    std::string sqlite_extension;

    Dialect dialect() const;
    // The settings for a log line or an error text: never the password.
    std::string describe() const;
};

inline constexpr const char* kDriverSqlServer = "sqlserver";
inline constexpr const char* kDriverSqlite = "sqlite";
inline constexpr const char* kDriverOdbcSqlite = "odbc-sqlite";

// "off", "request", "require".
const char* encryption_name(Encryption encryption);

}  // namespace sql
