// The employee lookup of the login.
#pragma once

#include "sql/statement.hpp"
#include "sqlserver_columns.hpp"

namespace staff::sql_text {

namespace employee = sqlserver_columns::TARVODB::EMPLOYEE;

// @p1 and @p2 are both the login's user text (user name or barcode), @p3 the password.
// The password test here follows the database's collation, which is usually
// case-insensitive; the login compares the password of each row found exactly (auth.cpp).
inline const sql::Statement kEmployeeLogin = sql::registered({
    .name = "auth.employee_login",
    .sqlserver = "SELECT RTRIM(EMP_ID), RTRIM(US_NAME), RTRIM(BARCODE), RTRIM(US_PASSWD), RTRIM(TNAME), "
                 "RTRIM(FNAME), RTRIM(LNAME), RTRIM(NICK) FROM TARVODB.dbo.EMPLOYEE "
                 "WHERE EM_STATUS = 'NM' AND (RTRIM(US_NAME) = RTRIM(@p1) OR RTRIM(BARCODE) = RTRIM(@p2)) "
                 "AND RTRIM(US_PASSWD) = RTRIM(@p3)",
    .sqlite = "SELECT RTRIM(EMP_ID), RTRIM(US_NAME), RTRIM(BARCODE), RTRIM(US_PASSWD), RTRIM(TNAME), "
              "RTRIM(FNAME), RTRIM(LNAME), RTRIM(NICK) FROM TARVODB.EMPLOYEE "
              "WHERE EM_STATUS = 'NM' AND (RTRIM(US_NAME) = RTRIM(@p1) OR RTRIM(BARCODE) = RTRIM(@p2)) "
              "AND RTRIM(US_PASSWD) = RTRIM(@p3)",
    .types = {employee::US_NAME, employee::BARCODE, employee::US_PASSWD},
});

// The employees a login's user text (@p1 and @p2, user name or barcode) belongs to, so
// that failures are counted per employee whichever of the two was typed. Only those who
// may log in ("NM"); matched as the login matches them.
inline const sql::Statement kEmployeesOfLogin = sql::registered({
    .name = "auth.employees_of_login",
    .sqlserver = "SELECT RTRIM(EMP_ID) FROM TARVODB.dbo.EMPLOYEE "
                 "WHERE EM_STATUS = 'NM' AND (RTRIM(US_NAME) = RTRIM(@p1) OR RTRIM(BARCODE) = RTRIM(@p2))",
    .sqlite = "SELECT RTRIM(EMP_ID) FROM TARVODB.EMPLOYEE "
              "WHERE EM_STATUS = 'NM' AND (RTRIM(US_NAME) = RTRIM(@p1) OR RTRIM(BARCODE) = RTRIM(@p2))",
    .types = {employee::US_NAME, employee::BARCODE},
});

}  // namespace staff::sql_text
