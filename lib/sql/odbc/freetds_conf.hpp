// FreeTDS checks a server's certificate only for a server described in a freetds.conf
// section ("ca file", "check certificate hostname"); no connection string key asks for it.
// This makes such sections for the process itself, without a file on disk.
#pragma once

#include "sql/config.hpp"
#include "sql/error.hpp"

#include <string>

namespace sql::odbc {

// The name of a freetds.conf section that connects to config's server and port with TDS
// 7.4, encryption required, the certificate checked against config.ca_file (or the
// system's trusted authorities) and the server's host name. The sections live in a
// memory file that FREETDSCONF names; the same settings give the same section. Fails,
// naming the setting, on a value that the file format cannot carry or a CA file that
// cannot be read.
Result<std::string> freetds_section(const Config& config);

}  // namespace sql::odbc
