// Prints every registered statement as a JSON array of {name, sqlserver, call}: `call` is
// the sp_executesql batch that carries the text, with "?" written as FreeTDS sends it
// (@P1, @P2, ...), so the T-SQL parser checks the wrapper as well as the text.
#include "sql/odbc/odbc_connection.hpp"
#include "sql/sql_text.hpp"
#include "sql/statement.hpp"

#include <nlohmann/json.hpp>

#include <iostream>

int main() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& statement : sql::registered_statements()) {
        int count = sql::text::highest_marker(sql::text::scan(statement.sqlserver));
        sql::Params params(static_cast<std::size_t>(count), sql::Value{std::string("x")});
        if (count > 1) params[1] = sql::Value{std::int64_t{1}};  // one BIGINT declaration too
        auto call = sql::odbc::sqlserver_call(statement.sqlserver, statement.types, params);
        std::string wire = call.ok() ? call.value().text : "";
        auto marks = sql::text::scan(wire).question_marks;
        for (std::size_t i = marks.size(); i-- > 0;) wire.replace(marks[i], 1, "@P" + std::to_string(i + 1));
        out.push_back({{"name", statement.name}, {"sqlserver", statement.sqlserver}, {"call", wire}});
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}
