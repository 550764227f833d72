// Connection settings: dialect choice and a password-free description.
#include "sql/config.hpp"

#include <fmt/format.h>

namespace sql {

// Every driver name other than "sqlserver" selects Sqlite, "odbc-sqlite" and unknown names
// included.
Dialect Config::dialect() const {
    return driver == kDriverSqlServer ? Dialect::SqlServer : Dialect::Sqlite;
}

const char* encryption_name(Encryption encryption) {
    switch (encryption) {
        case Encryption::Off:
            return "off";
        case Encryption::Require:
            return "require";
        // Leaves the switch for the shared return, which also gives a value outside the enum a
        // name.
        case Encryption::Request:
            break;
    }
    return "request";
}

std::string Config::describe() const {
    if (driver == kDriverSqlServer) {
        return fmt::format("sqlserver://{}@{}:{}/{} (odbc driver {}, encryption {})", user, server, port, database,
                           odbc_driver, encryption_name(encryption));
    }
    // Here server is a folder: "sqlite" with "data" gives "sqlite:data".
    return fmt::format("{}:{}", driver, server);
}

}  // namespace sql
