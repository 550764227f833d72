// One SQL statement in both dialects, and the registry through which the tests see every
// statement of the system.
//
// A feature keeps its statements in its own `*_sql.hpp`, each an inline constant that
// registers itself, with its values named after the fields of the record that carries them
// (sql/record.hpp):
//
//   #include "sql/statement.hpp"
//
//   inline const sql::Statement kBranchesOfProvince = sql::registered({
//       .name = "branches.of_province",
//       .sqlserver = "SELECT PR_CODE, BR_NAME FROM TARVODB.dbo.BRANCH WHERE PR_CODE = @PR_CODE",
//       .types = {branch::PR_CODE},   // @PR_CODE is declared as BRANCH.PR_CODE is: NVARCHAR(10)
//   });
//   auto rows = pool.query(kBranchesOfProvince, BranchQuery{code});
//
// Rules for the texts (checked by statement_problems and by the test suite):
// - The SQL Server text is what production runs: three-part names, values only as named
//   markers (@PR_CODE; a name may be used twice), which registration numbers @p1, @p2, ...
//   in order of first appearance, as the drivers send them.
// - The SQLite text names CONFIG.T and TARVODB.T and uses the same markers. Where it would
//   differ only by the ".dbo." of the three-part names it is left out and derived. It may
//   hold several statements separated by ";": they run in order as one atomic unit on one
//   connection (inside the caller's transaction when there is one).
// - Neither text uses "?" markers.
// - `types` gives the SQL Server type of each value, the first marker's first: the type of
//   the column it is compared with or written to (from the generated sqlserver_columns.hpp),
//   so the server compares like with like and can seek an index. A value that a statement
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
    std::string name;         // unique, "area.what", for test reports and logs
    std::string sqlserver;    // the production text
    std::string sqlite = {};  // the embedded database's text; empty: the SQL Server text without ".dbo."
    ParamTypes types = {};    // SQL Server types of the values in marker order; empty: from the values
    // The names of the named markers (@BRAND_NO), in order of first appearance in the SQL
    // Server text: registered() numbers them @p1, @p2, ... in both texts, and sql::bind
    // (sql/record.hpp) takes each value from the record's field of that name.
    std::vector<std::string> markers = {};

    const std::string& text(Dialect dialect) const {
        return dialect == Dialect::SqlServer ? sqlserver : sqlite;
    }
};

// The statement as it runs: the SQLite text derived where none is given, named markers
// numbered (see Statement::markers).
Statement named(Statement statement);

// Adds the statement to the registry (named first) and returns it.
Statement registered(Statement statement);

// Every statement registered so far, sorted by name.
std::vector<Statement> registered_statements();

// What is wrong with a statement: a missing text, "?" markers, @pN markers that differ
// between the dialects or skip a number, three-part names in the SQLite text, a SQL Server
// text with markers but not one declared type per marker, or a declared column that its
// text never names. Empty when nothing is wrong.
std::vector<std::string> statement_problems(const Statement& statement);

}  // namespace sql
