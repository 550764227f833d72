// Splits a template file into text and the tokens of its actions; applies {{- -}}
// trimming and drops {{/* comments */}}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tmpl::detail {

enum class Tok : unsigned char {
    Text,     // literal text between actions
    Open,     // {{
    Close,    // }}
    Ident,    // function name
    Field,    // .Name
    Dot,      // .
    Var,      // $ or $name (text holds the name with its $)
    String,   // "quoted" or `raw` (value holds the decoded text)
    Number,   // 12, -3, 0x1F, 2.5, 1e3
    LParen,
    RParen,
    Pipe,     // |
    Declare,  // :=
    Assign,   // =
    Comma,
    // keywords
    If,
    Else,
    End,
    Range,
    With,
    Define,
    Template,
    Block,
    Break,
    Continue,
    Nil,
    True,
    False,
    Eof,
};

struct Token {
    Tok kind;
    bool space_before = false;  // a blank separates it from the previous token
    int line = 1;
    std::string_view text;      // the token as written (points into the source)
    std::string value;          // decoded text of a String token
};

struct LexResult {
    std::vector<Token> tokens;  // ends with Eof
    std::string error;          // "file:line: what" when the text cannot be split
};

// file names the file in error messages.
LexResult lex(std::string_view source, std::string_view file);

// How a token is shown in error messages ("{{end}}", "\"|\"", ...).
std::string describe(const Token& t);

}  // namespace tmpl::detail
