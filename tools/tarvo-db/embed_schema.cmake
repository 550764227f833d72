# Writes OUTPUT: a C++ file holding schema/sqlite/*.sql as string constants.
file(READ ${SCHEMA_DIR}/TARVODB.sql tarvodb_text)
file(READ ${SCHEMA_DIR}/CONFIG.sql config_text)
foreach(text tarvodb_text config_text)
  string(FIND "${${text}}" ")tarvo_schema\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "a schema script holds the raw string delimiter )tarvo_schema\"")
  endif()
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from schema/sqlite by tools/tarvo-db/embed_schema.cmake; do not edit.
#include \"site_schema.hpp\"

namespace site_schema {
const std::string_view kTarvodbSqlite = R\"tarvo_schema(${tarvodb_text})tarvo_schema\";
const std::string_view kConfigSqlite = R\"tarvo_schema(${config_text})tarvo_schema\";
}  // namespace site_schema
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
