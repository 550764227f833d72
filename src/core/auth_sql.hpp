// The employee lookup of the login.
#pragma once

#include "sql/statement.hpp"

namespace core::auth_sql {

// @p1 and @p2 are both the login's user text (user name or barcode), @p3 the password.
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
});

}  // namespace core::auth_sql
