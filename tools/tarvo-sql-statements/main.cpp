// tarvo-sql-statements: every statement of the site as production runs it on SQL Server.
//
//   tarvo-sql-statements [NAME-PREFIX]   each statement as a batch to try in SSMS or sqlcmd:
//                                        its values declared with the types the server
//                                        declares them with (fill in the NULLs), then the
//                                        text word for word, then GO
//   tarvo-sql-statements --json          a JSON array of {name, sqlserver, call} for the
//                                        T-SQL parser (tests/sqlcheck): `call` is the
//                                        sp_executesql batch that carries the text, with
//                                        "?" written as FreeTDS sends it (@P1, @P2, ...)
#include "sql/odbc/odbc_connection.hpp"
#include "sql/sql_text.hpp"
#include "sql/statement.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <string_view>

namespace {

int markers(const sql::Statement& statement) {
    return sql::text::highest_marker(sql::text::scan(statement.sqlserver));
}

void print_json() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& statement : sql::registered_statements()) {
        const int count = markers(statement);
        sql::Params params(static_cast<std::size_t>(count), sql::Value{std::string("x")});
        if (count > 1) params[1] = sql::Value{std::int64_t{1}};  // one BIGINT declaration too
        auto call = sql::odbc::sqlserver_call(statement.sqlserver, statement.types, params);
        std::string wire = call.ok() ? call.value().text : "";
        auto marks = sql::text::scan(wire).question_marks;
        for (std::size_t i = marks.size(); i-- > 0;) wire.replace(marks[i], 1, "@P" + std::to_string(i + 1));
        out.push_back({{"name", statement.name}, {"sqlserver", statement.sqlserver}, {"call", wire}});
    }
    std::cout << out.dump(2) << "\n";
}

void print_batches(std::string_view prefix) {
    for (const auto& statement : sql::registered_statements()) {
        if (!statement.name.starts_with(prefix)) continue;
        std::cout << "-- " << statement.name << "\n";
        const int count = markers(statement);
        for (int i = 0; i < count; ++i) {
            const bool declared = static_cast<std::size_t>(i) < statement.types.size();
            const std::string type = declared ? statement.types[i].type : "NVARCHAR(4000)";
            const std::string column = declared ? statement.types[i].column : "";
            std::cout << fmt::format("DECLARE @p{} {} = NULL;{}\n", i + 1, type,
                                     column.empty() ? "" : "  -- " + column);
        }
        std::cout << statement.sqlserver << ";\nGO\n\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view argument = argc > 1 ? argv[1] : "";
    if (argument == "--json") {
        print_json();
    } else if (argument.starts_with("-")) {
        std::cerr << "usage: tarvo-sql-statements [NAME-PREFIX] | --json\n";
        return 2;
    } else {
        print_batches(argument);
    }
    return 0;
}
