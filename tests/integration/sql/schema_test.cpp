// The two schemas describe the same tables: every SQL Server table and column exists in the
// SQLite schema in the same order, with the same text widths, and nothing more (CONFIG.sql
// and CONFIG_V2.sql together make CONFIG).
#include "sql/pool.hpp"
#include "support/sql_fixture.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

// table -> [(column, width or 0)] from a CREATE TABLE script; width only for NVARCHAR(n).
using Tables = std::map<std::string, std::vector<std::pair<std::string, int>>>;

Tables sqlserver_tables(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    Tables tables;
    std::regex table(R"(CREATE TABLE dbo\.(\w+) \(([^;]*)\);)");
    std::regex column(R"(^\s*(\w+)\s+(\w+)(?:\((\d+|MAX)(?:,\s*\d+)?\))?)");
    for (std::sregex_iterator t(script.begin(), script.end(), table), end; t != end; ++t) {
        std::stringstream body((*t)[2].str());
        for (std::string line; std::getline(body, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, column)) continue;
            int width = m[2] == "NVARCHAR" && m[3] != "MAX" ? std::stoi(m[3]) : 0;
            tables[(*t)[1]].emplace_back(m[1], width);
        }
    }
    return tables;
}

TEST(Schema, SqliteMirrorsSqlServer) {
    sql::testing::Databases db;
    auto pool = db.pool();
    for (const char* name : {"TARVODB", "CONFIG"}) {
        Tables expected = sqlserver_tables(std::string("schema/sqlserver/") + name + ".sql");
        // The tables added since the first release come in a script of their own.
        if (std::string(name) == "CONFIG") expected.merge(sqlserver_tables("schema/sqlserver/CONFIG_V2.sql"));
        ASSERT_FALSE(expected.empty()) << "run from the repository root";
        std::string list = std::string("SELECT name FROM ") + name + ".sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'";
        auto tables = pool->query(list, list);
        ASSERT_TRUE(tables.ok()) << tables.error().message;
        EXPECT_EQ(tables.value().size(), expected.size()) << name;
        for (const auto& [table, columns] : expected) {
            std::string info = std::string("SELECT name, type FROM pragma_table_info('") + table + "', '" + name + "')";
            auto rows = pool->query(info, info);
            ASSERT_TRUE(rows.ok()) << rows.error().message;
            std::vector<std::pair<std::string, int>> actual;
            for (const auto& row : rows.value()) {
                std::smatch m;
                std::string type = row.text(1);
                int width = std::regex_match(type, m, std::regex(R"(NVARCHAR\((\d+)\))")) ? std::stoi(m[1]) : 0;
                actual.emplace_back(row.text(0), width);
            }
            EXPECT_EQ(actual, columns) << name << "." << table;
        }
    }
}

}  // namespace
