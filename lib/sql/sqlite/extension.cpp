// Entry point of the loadable extension that gives the SQLite ODBC driver's connections
// the functions of functions.hpp.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "sql/sqlite/functions.hpp"

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char**, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    return sql::sqlite::register_functions(db);
}
