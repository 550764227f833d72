// The readiness probe's statement: the cheapest question the database answers.
#pragma once

#include "sql/statement.hpp"

namespace operations::sql_text {

inline const sql::Statement kReady = sql::registered({
    .name = "operations.ready",
    .sqlserver = "SELECT 1",
    .sqlite = "SELECT 1",
});

}  // namespace operations::sql_text
