# Writes OUTPUT: a C++ header with the SQL Server type of every column that the scripts in
# SCHEMA_DIR (schema/sqlserver) create, so each statement declares its values as the
# columns they meet are declared. Reads "USE db;", "CREATE TABLE dbo.T (" and one column
# per line up to ");", as those scripts are written.
set(declarations "")
set(entries "")
foreach(script TARVODB CONFIG CONFIG_V2)
  file(READ ${SCHEMA_DIR}/${script}.sql text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(database "")
  set(table "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^USE ([A-Za-z_0-9]+)")
      set(database ${CMAKE_MATCH_1})
    elseif(line MATCHES "^CREATE TABLE dbo\\.([A-Za-z_0-9]+) \\(")
      set(table ${CMAKE_MATCH_1})
      string(APPEND declarations "namespace ${database}::${table} {\n")
    elseif(line MATCHES "^\\)")
      if(NOT table STREQUAL "")
        string(APPEND declarations "}  // namespace ${database}::${table}\n")
      endif()
      set(table "")
    elseif(NOT table STREQUAL "" AND line MATCHES "^[ \t]+([A-Za-z_0-9]+)[ \t]+([A-Za-z]+(\\([^)]*\\))?)")
      set(column ${CMAKE_MATCH_1})
      string(TOUPPER "${CMAKE_MATCH_2}" type)
      string(REPLACE " " "" type "${type}")
      string(APPEND declarations "inline const sql::ParamType ${column}{\"${column}\", \"${type}\"};\n")
      string(APPEND entries "    {\"${database}\", \"${table}\", \"${column}\", \"${type}\"},\n")
    endif()
  endforeach()
  if(database STREQUAL "")
    message(FATAL_ERROR "${script}.sql names no database with USE")
  endif()
endforeach()
if(entries STREQUAL "")
  message(FATAL_ERROR "no columns found in ${SCHEMA_DIR}")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from schema/sqlserver by cmake/sqlserver_columns.cmake; do not edit.
// The SQL Server type of each column of the site's tables, for the declared types of the
// statements' values:  .types = {sqlserver_columns::TARVODB::EMPLOYEE::US_NAME}
#pragma once

#include \"sql/statement.hpp\"

namespace sqlserver_columns {

${declarations}
struct Column {
    const char* database;
    const char* table;
    const char* column;
    const char* type;
};

// Every column, in the order of the scripts.
inline constexpr Column kAll[] = {
${entries}};

}  // namespace sqlserver_columns
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
