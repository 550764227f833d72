// Functions that a caller makes available to templates ({{formatNumber .Price}}).
//
//   tmpl::FuncMap funcs;
//   funcs["add"] = tmpl::func([](std::int64_t a, std::int64_t b) { return a + b; });
//   funcs["raw"] = [](std::span<const tmpl::Value> args) -> tmpl::FuncResult { ... };
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "templates/to_value.hpp"
#include "templates/value.hpp"

namespace tmpl {

// What a function gives back: a value, or an error text that stops the execution
// (reported as "page.html:7: error calling name: <text>").
struct FuncResult {
    FuncResult(Value v) : value(std::move(v)) {}
    static FuncResult failure(std::string message) {
        FuncResult r{Value()};
        r.error = std::move(message);
        return r;
    }
    bool ok() const { return error.empty(); }

    Value value;
    std::string error;
};

using Function = std::function<FuncResult(std::span<const Value> args)>;
// Caller functions by name; a name here hides a built-in function of the same name.
using FuncMap = std::map<std::string, Function>;

namespace detail {

std::string wrong_argument(std::size_t position, std::string_view wanted, const Value& got);
std::string wrong_count(std::size_t wanted, std::size_t got);

// Reads argument `position` as a P; false (with error set) when its kind does not fit.
template <class P>
bool read_argument(const Value& v, std::size_t position, P& out, std::string& error) {
    using K = Value::Kind;
    if constexpr (std::is_same_v<P, Value>) {
        out = v;
    } else if constexpr (std::is_same_v<P, bool>) {
        if (v.kind() != K::Bool) return error = wrong_argument(position, "a bool", v), false;
        out = v.as_bool();
    } else if constexpr (std::is_integral_v<P>) {
        if (v.kind() != K::Int) return error = wrong_argument(position, "an integer", v), false;
        out = static_cast<P>(v.as_int());
    } else if constexpr (std::is_floating_point_v<P>) {
        if (v.kind() == K::Int) {
            out = static_cast<P>(v.as_int());
        } else if (v.kind() == K::Double) {
            out = static_cast<P>(v.as_double());
        } else {
            return error = wrong_argument(position, "a number", v), false;
        }
    } else if constexpr (std::is_same_v<P, std::string> || std::is_same_v<P, std::string_view>) {
        if (v.kind() != K::Text) return error = wrong_argument(position, "a text", v), false;
        out = P(v.as_text());
    } else {
        static_assert(always_false<P>, "tmpl::func: parameters may be Value, bool, integers, floating point, "
                                       "std::string or std::string_view");
    }
    return true;
}

template <class R, class... A, class F>
Function make_function(F f) {
    return [f = std::move(f)](std::span<const Value> args) -> FuncResult {
        if (args.size() != sizeof...(A)) return FuncResult::failure(wrong_count(sizeof...(A), args.size()));
        std::tuple<std::decay_t<A>...> params;
        std::string error;
        bool ok = std::apply(
            [&](auto&... p) {
                std::size_t i = 0;
                (void)i;
                return ((read_argument(args[i], i + 1, p, error) && ++i) && ...);
            },
            params);
        if (!ok) return FuncResult::failure(std::move(error));
        if constexpr (std::is_same_v<R, FuncResult>) {
            return std::apply(f, std::move(params));
        } else {
            return FuncResult(to_value(std::apply(f, std::move(params))));
        }
    };
}

template <class R, class... A, class F>
Function deduce(F f, std::function<R(A...)>*) {
    return make_function<R, A...>(std::move(f));
}

}  // namespace detail

// Adapts a C++ callable with typed parameters (Value, bool, integers, floating point,
// std::string, std::string_view): the argument count and kinds are checked before the
// call, and the result goes through to_value (or is passed on when it is a FuncResult).
// An integer argument is accepted where a floating-point parameter is declared.
template <class F>
Function func(F f) {
    using Signature = decltype(std::function{f});
    return detail::deduce(std::move(f), static_cast<Signature*>(nullptr));
}

}  // namespace tmpl
