// Connection settings: dialect choice and a password-free description.
#include "sql/config.hpp"

#include <fmt/format.h>

namespace sql {

Dialect Config::dialect() const {
    return driver == kDriverSqlServer ? Dialect::SqlServer : Dialect::Sqlite;
}

std::string Config::describe() const {
    if (driver == kDriverSqlServer) {
        return fmt::format("sqlserver://{}@{}:{}/{} (odbc driver {}, encrypt {})", user, server,
                           port, database, odbc_driver, encrypt ? "on" : "off");
    }
    return fmt::format("{}:{}", driver, server);
}

}  // namespace sql
