// SQL functions that the SQLite texts use to behave like SQL Server where it shows.
//
// SQL Server converts a text parameter to the column's type and fails when it cannot;
// SQLite would compare or store the text as it is. The SQLite text of a statement wraps
// such a parameter in one of these:
//
//   to_int(x)   a whole number, like converting NVARCHAR to INT: surrounding blanks and a
//               sign are allowed, '' gives 0, a fraction of a REAL is cut off; 'abc', '1.5'
//               or a value outside INT fails the statement with
//               "Conversion failed when converting the nvarchar value 'abc' to data type int."
//               Example: UPDATE CONFIG.NEWPXR_PRODUCT_REVIEW ... WHERE PR_ID = to_int(@p7)
//   to_date(x)  'YYYY-MM-DD' from 'YYYY-MM-DD', 'YYYY/MM/DD' or 'YYYYMMDD' (a time after the
//               date is ignored), '' gives '1900-01-01'; an impossible date fails with
//               "Conversion failed when converting date and/or time from character string."
//   to_time(x)  'HH:MM:SS' from 'H:MM', 'HH:MM', 'HH:MM:SS' or 'HH:MM:SS.fff' (fraction
//               dropped), or the time of a 'YYYY-MM-DD HH:MM:SS' text; '' gives '00:00:00';
//               anything else fails like to_date.
// NULL gives NULL in all three. The schema's CHECK constraints accept only the forms these
// functions produce, so a date or time written without them fails as well.
//
// The collation THAI orders names as a Thai SQL Server collation does (thai_order.hpp).
#pragma once

struct sqlite3;

namespace sql::sqlite {

// Registers the functions and the collation on one connection; returns a SQLite result code.
int register_functions(sqlite3* db);

}  // namespace sql::sqlite
