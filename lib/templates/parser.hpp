// Parses one template file into trees: the file's own top-level text, its defines and
// the default bodies of its blocks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "templates/ast.hpp"
#include "templates/builtins.hpp"

namespace tmpl::detail {

struct ParsedFile {
    std::unique_ptr<ast::Tree> main;
    std::vector<std::unique_ptr<ast::Tree>> defines;
    std::vector<std::unique_ptr<ast::Tree>> blocks;
};

struct ParseFileResult {
    ParsedFile file;
    std::string error;  // "name:line: what"
};

// name is the file's base name: it names the top-level template and the errors.
ParseFileResult parse_file(std::string_view name, std::string_view source, const FuncTable& funcs);

}  // namespace tmpl::detail
