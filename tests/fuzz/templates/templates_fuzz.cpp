// Fuzzes the template engine: lexing, parsing, escaping analysis and execution of up to
// three files (split at NUL bytes) against fixed data. Besides crashes it checks one
// escaping invariant that holds in every context: a value's "<" never reaches the page
// raw. (Whether a given "href=" in the output is really an attribute would take an HTML
// parser to tell; the unit tests check the URL filter directly.)
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reflect/record.hpp"
#include "templates/set.hpp"

namespace fuzzdata {

struct Row {
    std::string Name;
    std::string Url;
    double Price = 0;
    std::int64_t Count = 0;
    bool Shown = false;
    std::vector<std::string> Tags;
};
TARVO_RECORD(Row, Name, Url, Price, Count, Shown, Tags)

}  // namespace fuzzdata

namespace {

// Every text in the data that holds the marker holds it right after a "<".
constexpr std::string_view kMarker = "zq1";

const tmpl::Value& data() {
    static const tmpl::Value value = [] {
        std::vector<fuzzdata::Row> rows{
            {"<zq1>", "javascript:alert(1)", 1234.5, 3, true, {"<zq1 a=1>", "ok"}},
            {"ฮอนด้า\xE2\x80\xA8", "/p?q=<zq1>", -2, 0, false, {}},
        };
        std::map<std::string, tmpl::Value> m;
        m["Rows"] = tmpl::to_value(rows);
        m["Row"] = tmpl::to_value(rows[0]);
        m["Text"] = tmpl::Value::text("\"'<zq1>&`\\/${}</script><!--");
        m["Url"] = tmpl::Value::text("javascript:alert('<zq1>')");
        m["Num"] = tmpl::Value::integer(7);
        m["Dec"] = tmpl::Value::decimal(-0.5);
        m["Nil"] = tmpl::Value();
        m["Map"] = tmpl::to_value(std::map<std::string, std::string>{{"k", "<zq1>"}, {"a", "b"}});
        m["Nested"] = tmpl::Value::list({tmpl::Value::list({tmpl::Value::integer(1)}), tmpl::Value::map({})});
        return tmpl::to_value(m);
    }();
    return value;
}

const tmpl::FuncMap& funcs() {
    static const tmpl::FuncMap f = [] {
        tmpl::FuncMap m;
        m["add"] = tmpl::func([](std::int64_t a, std::int64_t b) { return a + b; });
        m["fail"] = [](std::span<const tmpl::Value>) { return tmpl::FuncResult::failure("no"); };
        return m;
    }();
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(bytes), size);
    std::vector<tmpl::File> files;
    const char* names[] = {"page.html", "templates/a.html", "b.html"};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t end = i == 2 ? input.size() : input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        files.push_back({names[i], std::string(input.substr(start, end - start))});
        if (end >= input.size()) break;
        start = end + 1;
    }
    tmpl::ParseResult parsed = tmpl::Set::parse(std::move(files), funcs());
    if (!parsed.ok()) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    std::string out;
    parsed.set->execute(out, data());
    if (input.find(kMarker) == std::string_view::npos && out.find("<zq1") != std::string::npos) std::abort();
    return 0;
}
