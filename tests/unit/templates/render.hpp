// Shared by the template tests: parse a set, run it, report the page or the error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "templates/set.hpp"

namespace tmpl::testing {

struct Rendered {
    std::string page;
    std::string error;  // parse or execution error, empty when both succeeded
};

inline FuncMap test_funcs() {
    FuncMap f;
    f["add"] = func([](std::int64_t a, std::int64_t b) { return a + b; });
    f["fail"] = [](std::span<const Value>) -> FuncResult { return FuncResult::failure("asked to fail"); };
    return f;
}

inline Rendered render(std::vector<File> files, const Value& data, const FuncMap& funcs = test_funcs()) {
    ParseResult parsed = Set::parse(std::move(files), funcs);
    if (!parsed.ok()) return {"", parsed.error};
    Rendered r;
    r.error = parsed.set->execute(r.page, data).error;
    return r;
}

inline Rendered render(const std::string& text, const Value& data, const FuncMap& funcs = test_funcs()) {
    return render(std::vector<File>{{"page.html", text}}, data, funcs);
}

}  // namespace tmpl::testing
