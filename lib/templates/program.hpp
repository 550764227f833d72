// Executable form of a template for one start context: the parse tree with every text
// rewritten for the page (comments dropped) and every value write bound to its escaper.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "templates/ast.hpp"
#include "templates/context.hpp"

namespace tmpl::detail {

enum class Op : unsigned char { Text, Output, Assign, If, With, Range, Call, Break, Continue };

struct Code {
    Op op = Op::Text;
    Escaper escaper;                      // Output
    int line = 0;
    std::string text;                     // Text
    const ast::Pipeline* pipe = nullptr;  // Output, Assign, If, With, Range, Call (may be null)
    std::vector<Code> body;               // If, With, Range
    std::vector<Code> alt;                // If, With, Range: the else branch
    int callee = -1;                      // Call: index of the instance
};

// One template analysed from one start context.
struct Instance {
    const ast::Tree* tree = nullptr;
    Context start;
    Context end;
    std::vector<Code> code;
    bool done = false;     // analysis finished
    bool assumed = false;  // a recursive call assumed that it ends where it starts
};

struct Program {
    std::deque<Instance> instances;  // [0] is the entry template from HTML text
};

}  // namespace tmpl::detail
