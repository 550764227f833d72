// The functions every template has (and, or, not, len, index, eq, ne, lt, le, gt, ge,
// print, printf) and the table that resolves function names at parse time.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "templates/function.hpp"
#include "templates/value.hpp"

namespace tmpl::detail {

enum class Builtin : unsigned char { Caller, And, Or, Not, Len, Index, Eq, Ne, Lt, Le, Gt, Ge, Print, Printf };

struct Func {
    std::string name;
    Builtin builtin = Builtin::Caller;
    Function caller;  // set for Builtin::Caller
};

using FuncTable = std::map<std::string, Func, std::less<>>;

// The built-in functions, then the caller's (which hide built-ins of the same name).
FuncTable make_func_table(const FuncMap& caller);

// Runs a built-in other than and/or, which the executor evaluates lazily.
FuncResult call_builtin(Builtin b, std::span<const Value> args);

// printf's formatting, on its own for tests.
FuncResult format(std::string_view format, std::span<const Value> args);

}  // namespace tmpl::detail
