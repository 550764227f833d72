// The escaping analysis: follows the page context through the templates reachable from
// the entry, choosing an escaper for every value and checking that branches, loops and
// template calls agree on where they end. A template called from several contexts is
// analysed (and executed) once per context.
#pragma once

#include <map>
#include <string>

#include "templates/ast.hpp"
#include "templates/program.hpp"

namespace tmpl::detail {

using TemplateMap = std::map<std::string, const ast::Tree*, std::less<>>;

struct CompileResult {
    Program program;
    std::string error;  // "file:line: what"
};

CompileResult compile(const ast::Tree& entry, const TemplateMap& templates);

}  // namespace tmpl::detail
