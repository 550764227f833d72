// One SQL statement in both dialects, and the registry through which the tests see every
// statement of the system.
//
// A feature keeps its statements in its own `*_sql.hpp`, each an inline constant that
// registers itself:
//
//   #include "sql/statement.hpp"
//
//   inline const sql::Statement kBranchesOfProvince = sql::registered({
//       .name = "branches.of_province",
//       .sqlserver = "SELECT PR_CODE, BR_NAME FROM TARVODB.dbo.BRANCH WHERE PR_CODE = @p1",
//       .sqlite = "SELECT PR_CODE, BR_NAME FROM TARVODB.BRANCH WHERE PR_CODE = @p1",
//       .types = {branch::PR_CODE},   // @p1 is declared as BRANCH.PR_CODE is: NVARCHAR(10)
//   });
//
// Rules for the texts (checked by statement_problems and by the test suite):
// - The SQL Server text is what production runs, word for word: three-part names, values
//   only as @p1, @p2, ... (the marker @pN takes params[N-1]; a value may be used twice).
// - The SQLite text names CONFIG.T and TARVODB.T and uses the same markers. It may hold
//   several statements separated by ";": they run in order as one atomic unit on one
//   connection (inside the caller's transaction when there is one).
// - Neither text uses "?" markers.
// - `types` gives the SQL Server type of each value, @p1 first: the type of the column it
//   is compared with or written to (from the generated sqlserver_columns.hpp), so the
//   server compares like with like and can seek an index. A value that a statement
//   converts itself (an id or a date sent as text) is declared as the text it is.
// - A `*_sql.hpp` includes nothing but this header, so the statement checks can include
//   every such file of the tree (see tests/unit/sql) without linking the feature.
// A text assembled at run time from fixed fragments registers each variant it can take.
#pragma once

#include "sql/config.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

// The SQL Server type of one value, and the column it stands for (empty for a value that
// belongs to no column).
struct ParamType {
    std::string column;  // "US_NAME"
    std::string type;    // "NVARCHAR(50)", "INT", "DATE"
};
using ParamTypes = std::vector<ParamType>;

// A text sent by a client that the statement itself converts (an id compared with an
// integer column, a date written to a date column), so that a value that does not convert
// fails inside the statement as it does on the embedded database.
inline const ParamType kTextAsSent{"", "NVARCHAR(4000)"};

// The width of a declared text type "NVARCHAR(50)" or "NCHAR(10)" (any letter case, blanks
// allowed inside the brackets): the UTF-16 code units its column holds. Nothing for other
// types and for (MAX).
std::optional<std::size_t> national_text_width(std::string_view declared_type);

struct Statement {
    std::string name;       // unique, "area.what", for test reports and logs
    std::string sqlserver;  // the production text
    std::string sqlite;     // the embedded database's text
    ParamTypes types;       // SQL Server types of @p1, @p2, ...; empty: from the values

    const std::string& text(Dialect dialect) const {
        return dialect == Dialect::SqlServer ? sqlserver : sqlite;
    }
};

// Adds the statement to the registry and returns it.
Statement registered(Statement statement);

// Every statement registered so far, sorted by name.
std::vector<Statement> registered_statements();

// What is wrong with a statement: a missing text, "?" markers, @pN markers that differ
// between the dialects or skip a number, three-part names in the SQLite text, a SQL Server
// text with markers but not one declared type per marker, or a declared column that its
// text never names. Empty when nothing is wrong.
std::vector<std::string> statement_problems(const Statement& statement);

}  // namespace sql
