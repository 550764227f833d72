// The statement registry and the checks every statement must pass.
#include "sql/statement.hpp"

#include "sql/sql_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <set>

namespace sql {
namespace {

// Brings SQL statements into the form in which they run, keeps them in one process-wide list and
// reports what is wrong with them. registered() passes a statement through named(), appends a copy
// under the mutex and hands the same form back to the caller. Registering does not check anything:
// statement_problems() is a separate step that reads one statement, in the form named() leaves,
// and collects its findings as text. national_text_width() shares no state with the rest and just
// reads a declared type.
struct Registry {
    std::mutex mutex;
    std::vector<Statement> statements;
};

// Built on first use, so registrations from other translation units' static
// initialisers never run before it exists.
Registry& registry() {
    static Registry instance;
    return instance;
}

// A set drops repeats and sorts, so the two dialects may use a marker in a different order or a
// different number of times and still compare equal.
std::set<int> marker_numbers(const text::Scan& scan) {
    std::set<int> numbers;
    for (const auto& m : scan.markers) numbers.insert(m.number);
    return numbers;
}

}  // namespace

Statement named(Statement statement) {
    if (statement.sqlite.empty()) {
        statement.sqlite = statement.sqlserver;
        for (std::size_t at = statement.sqlite.find(".dbo."); at != std::string::npos;
             at = statement.sqlite.find(".dbo.", at)) {
            // Erases four of the five characters and keeps the last dot: "TARVODB.dbo.BRANCH"
            // becomes "TARVODB.BRANCH".
            statement.sqlite.erase(at, 4);
        }
    }
    std::vector<std::string> names;
    for (const text::NamedMarker& m : text::named_markers(statement.sqlserver)) {
        if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    }
    // Texts without named markers, such as those already written with @p1, stay as they are.
    if (names.empty()) return statement;
    statement.sqlserver = text::numbered(statement.sqlserver, names);
    // Uses the name list of the SQL Server text, so a name gets the same number in both dialects
    // even where the SQLite text mentions it earlier.
    statement.sqlite = text::numbered(statement.sqlite, names);
    statement.markers = std::move(names);
    return statement;
}

Statement registered(Statement statement) {
    statement = named(std::move(statement));
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.statements.push_back(statement);
    return statement;
}

std::vector<Statement> registered_statements() {
    Registry& r = registry();
    std::vector<Statement> out;
    {
        std::lock_guard lock(r.mutex);
        out = r.statements;
    }
    // Sorts the copy after the lock is released; statements with equal names keep their
    // registration order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Statement& a, const Statement& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> statement_problems(const Statement& s) {
    std::vector<std::string> problems;
    if (s.name.empty()) problems.push_back("the statement has no name");
    if (s.sqlserver.find_first_not_of(" \t\r\n") == std::string::npos) {
        problems.push_back("the SQL Server text is missing");
    }
    if (s.sqlite.find_first_not_of(" \t\r\n") == std::string::npos) {
        problems.push_back("the SQLite text is missing");
    }
    text::Scan server = text::scan(s.sqlserver);
    text::Scan lite = text::scan(s.sqlite);
    if (!server.question_marks.empty()) {
        problems.push_back("the SQL Server text uses \"?\"; values go in as @p1, @p2, ...");
    }
    if (!lite.question_marks.empty()) {
        problems.push_back("the SQLite text uses \"?\"; values go in as @p1, @p2, ...");
    }
    std::set<int> server_numbers = marker_numbers(server);
    std::set<int> lite_numbers = marker_numbers(lite);
    if (server_numbers != lite_numbers) {
        problems.push_back(fmt::format("the dialects use different markers: SQL Server @p{{{}}}, SQLite @p{{{}}}",
                                       fmt::join(server_numbers, ","), fmt::join(lite_numbers, ",")));
    }
    // The set is walked in ascending order and the first gap ends the check: for {1, 3} the second
    // step expects 2, finds 3 and reports @p2 as missing before @p3.
    int expected = 1;
    for (int n : server_numbers) {
        if (n != expected) {
            problems.push_back(fmt::format("marker @p{} is missing before @p{}", expected, n));
            break;
        }
        ++expected;
    }
    int highest = text::highest_marker(server);
    if (highest > 0 && static_cast<int>(s.types.size()) != highest) {
        problems.push_back(fmt::format("the SQL Server text has {} markers but {} declared types", highest,
                                       s.types.size()));
    }
    for (std::size_t i = 0; i < s.types.size(); ++i) {
        const ParamType& t = s.types[i];
        if (t.type.empty()) problems.push_back(fmt::format("@p{} has no declared type", i + 1));
        if (!t.column.empty() && s.sqlserver.find(t.column) == std::string::npos) {
            problems.push_back(fmt::format("@p{} is declared as column {}, which the SQL Server text never names",
                                           i + 1, t.column));
        }
    }
    // Numbering has replaced each name known from the SQL Server text, so a name still found here
    // is one that the SQLite text alone uses.
    for (const auto& [text, dialect] : {std::pair{&s.sqlserver, "SQL Server"}, std::pair{&s.sqlite, "SQLite"}}) {
        for (const text::NamedMarker& m : text::named_markers(*text)) {
            problems.push_back(fmt::format("the {} text names @{}, which the SQL Server text has no marker for", dialect, m.name));
        }
    }
    // named() strips the lower-case ".dbo." alone; comparing in lower case also finds ".DBO.".
    std::string lower;
    std::transform(s.sqlite.begin(), s.sqlite.end(), std::back_inserter(lower),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".dbo.") != std::string::npos) {
        problems.push_back("the SQLite text uses a three-part name (\".dbo.\")");
    }
    return problems;
}

// Upper-cases the type and drops its blanks first, so "nvarchar( 50 )" is read as "NVARCHAR(50)",
// leaves "50)" after the prefix and gives 50. A number too large for size_t gives nothing, as does
// anything but a single ")" after the digits.
std::optional<std::size_t> national_text_width(std::string_view declared_type) {
    std::string type;
    for (char c : declared_type) {
        if (c != ' ' && c != '\t') type.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    std::string_view rest = type;
    if (rest.starts_with("NVARCHAR(")) {
        rest.remove_prefix(9);
    } else if (rest.starts_with("NCHAR(")) {
        rest.remove_prefix(6);
    } else {
        return std::nullopt;
    }
    std::size_t width = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), width);
    if (ec != std::errc{} || std::string_view(end, static_cast<std::size_t>(rest.data() + rest.size() - end)) != ")") {
        return std::nullopt;  // (MAX) or no type at all
    }
    return width;
}

}  // namespace sql
