# Writes OUTPUT: a C++ file holding the schema scripts schema/sqlite/*.sql and
# schema/sqlserver/*.sql (SCHEMA_DIR is schema/) as string constants.
set(scripts
  kTarvodbSqlite sqlite/TARVODB.sql
  kConfigSqlite sqlite/CONFIG.sql
  kTarvodbSqlServer sqlserver/TARVODB.sql
  kConfigSqlServer sqlserver/CONFIG.sql
  kConfigV2Sqlite sqlite/CONFIG_V2.sql
  kConfigV2SqlServer sqlserver/CONFIG_V2.sql)
set(constants "")
while(scripts)
  list(POP_FRONT scripts name file)
  file(READ ${SCHEMA_DIR}/${file} text)
  string(FIND "${text}" ")tarvo_schema\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw string delimiter )tarvo_schema\"")
  endif()
  string(APPEND constants "const std::string_view ${name} = R\"tarvo_schema(${text})tarvo_schema\";\n")
endwhile()
file(WRITE ${OUTPUT}.tmp "// Generated from schema/ by tools/tarvo-db/embed_schema.cmake; do not edit.
#include \"site_schema.hpp\"

namespace site_schema {
${constants}}  // namespace site_schema
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
