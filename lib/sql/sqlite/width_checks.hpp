// Column widths counted as SQL Server counts them. An NVARCHAR(n) or NCHAR(n) column of
// SQL Server holds n UTF-16 code units, so an emoji takes two; the schema's CHECKs count
// characters with length() (they stay loadable by the plain sqlite3 shell, which knows no
// function of ours), so a text with emoji that SQL Server refuses would be stored here.
// Every connection of the driver therefore gets, for each table of CONFIG (the database
// the site writes) with such columns, TEMP triggers that refuse a row whose text is longer
// than its column in UTF-16 units, with SQL Server's truncation error (SQLSTATE 22001):
//
//   String or binary data would be truncated in table 'CONFIG.dbo.NEWPXR_ENQUIRY', column 'EQ_MESSAGE'.
//
// A value compared with a column (in a WHERE) is not checked, as SQL Server does not
// refuse one either. Tables created after the connection was opened are not covered.
#pragma once

#include "sql/error.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

struct sqlite3;

namespace sql::sqlite {

// How SQL Server's error for a value too long for its column begins.
inline constexpr std::string_view kTruncationErrorStart = "String or binary data would be truncated";

// The text of SQL Server's error for a value too long for a column of `database`.
std::string truncation_error(std::string_view database, std::string_view table, std::string_view column);

// Registers utf16_units(x) on the connection and creates the triggers for every table of
// the databases attached as `databases`.
Result<void> install_width_checks(sqlite3* db, std::initializer_list<const char*> databases);

}  // namespace sql::sqlite
