// The parse tree of one template: text, actions and control structures, with variables
// already resolved to frame slots and function names to table entries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "templates/builtins.hpp"
#include "templates/value.hpp"

namespace tmpl::detail::ast {

struct Pipeline;

// One operand of a command, with the fields read from it (.A.B, $x.A, (pipe).A).
struct Arg {
    enum class Kind : unsigned char {
        Dot,      // . (a bare .A.B is a field chain on dot)
        Var,      // $ or $x
        Literal,  // text, number, bool, nil
        Call,     // a function name used as an operand: called with no arguments
        Pipe,     // (pipeline)
    };
    Kind kind = Kind::Dot;
    int slot = -1;
    Value literal;
    const Func* func = nullptr;
    std::unique_ptr<Pipeline> pipe;
    std::vector<std::string> chain;
};

// A function call (func set, args are its arguments) or a single operand.
struct Command {
    const Func* func = nullptr;
    std::vector<Arg> args;
};

struct Pipeline {
    int line = 1;
    std::vector<int> decl;  // slots declared or assigned ({{$x := ...}}, range's $i, $e)
    bool assign = false;    // "=" rather than ":="
    std::vector<Command> cmds;
};

enum class NodeKind : unsigned char { Text, Action, If, With, Range, Template, Break, Continue };

struct Node {
    NodeKind kind = NodeKind::Text;
    int line = 1;
    std::string text;                // Text: the literal text; Template: the called name
    std::unique_ptr<Pipeline> pipe;  // Action, If, With, Range, Template (may be null)
    std::vector<Node> body;          // If/With/Range: the main branch
    std::vector<Node> alt;           // If/With/Range: the else branch
};

// A named template: a file's top-level text, a define or a block's default body.
struct Tree {
    std::string name;
    std::string file;      // the file's base name, for error messages
    int end_line = 1;      // last line of the file (for errors about how it ends)
    int frame_size = 1;    // variable slots, $ included
    std::vector<Node> root;
};

}  // namespace tmpl::detail::ast
