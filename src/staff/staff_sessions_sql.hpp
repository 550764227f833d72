// The statements behind StaffSessions: each staff member's session generation in CONFIG
// and their state of employment in the ERP.
//
// EMP_ID is compared with "=": SQL Server's comparison ignores trailing blanks, and the
// SQLite columns are COLLATE RTRIM, so an ERP number kept as 'E001  ' is the session's
// 'E001'; a plain "=" can also seek the key index.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace staff::sql_text {

namespace staff_session = sqlserver_columns::CONFIG::NEWPXR_STAFF_SESSION;
namespace employee = sqlserver_columns::TARVODB::EMPLOYEE;

// @p1 the employee number. No row: generation 0.
inline const sql::Statement kGeneration = sql::registered({
    .name = "staff_sessions.generation",
    .sqlserver = "SELECT SS_GENERATION FROM CONFIG.dbo.NEWPXR_STAFF_SESSION WHERE EMP_ID = @p1",
    .sqlite = "SELECT SS_GENERATION FROM CONFIG.NEWPXR_STAFF_SESSION WHERE EMP_ID = @p1",
    .types = {staff_session::EMP_ID},
});

// @p1 the employee number: ends every session of theirs. On SQL Server the existence test
// holds an update lock on the key until the transaction ends, so two first logouts cannot
// both insert; SQLite runs both statements under its write lock. Runs in a transaction
// (staff_sessions.cpp), which then reads the new generation.
inline const sql::Statement kEndSessions = sql::registered({
    .name = "staff_sessions.end",
    .sqlserver = "IF EXISTS (SELECT 1 FROM CONFIG.dbo.NEWPXR_STAFF_SESSION WITH (UPDLOCK, HOLDLOCK) WHERE EMP_ID = @p1) "
                 "UPDATE CONFIG.dbo.NEWPXR_STAFF_SESSION SET SS_GENERATION = SS_GENERATION + 1 WHERE EMP_ID = @p1 "
                 "ELSE INSERT INTO CONFIG.dbo.NEWPXR_STAFF_SESSION (EMP_ID, SS_GENERATION) VALUES (@p1, 1)",
    .sqlite = "UPDATE CONFIG.NEWPXR_STAFF_SESSION SET SS_GENERATION = SS_GENERATION + 1 WHERE EMP_ID = @p1; "
              "INSERT INTO CONFIG.NEWPXR_STAFF_SESSION (EMP_ID, SS_GENERATION) SELECT @p1, 1 "
              "WHERE NOT EXISTS (SELECT 1 FROM CONFIG.NEWPXR_STAFF_SESSION WHERE EMP_ID = @p1)",
    .types = {staff_session::EMP_ID},
});

// @p1 the employee number: 1 while the ERP lists them as employed ("NM", the state the
// login asks for), else 0.
inline const sql::Statement kEmployed = sql::registered({
    .name = "staff_sessions.employed",
    .sqlserver = "SELECT COUNT(*) FROM TARVODB.dbo.EMPLOYEE WHERE EMP_ID = @p1 AND EM_STATUS = 'NM'",
    .sqlite = "SELECT COUNT(*) FROM TARVODB.EMPLOYEE WHERE EMP_ID = @p1 AND EM_STATUS = 'NM'",
    .types = {employee::EMP_ID},
});

}  // namespace staff::sql_text
