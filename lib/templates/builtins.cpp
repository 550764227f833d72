// Built-in template functions and printf.
#include "templates/builtins.hpp"

#include <charconv>
#include <cmath>
#include <compare>

#include "templates/limits.hpp"

namespace tmpl::detail {

// Runs built-in template functions on arguments that are already evaluated, and builds the table
// that function names resolve through. call_builtin checks the argument count, then hands
// comparisons to equal and order, lookups to index and printf to format. equal and order report a
// type mismatch through a string passed by reference, so their result counts only while that
// string is empty. Text built by print and printf is held to limits::kTextBytes.
std::string wrong_argument(std::size_t position, std::string_view wanted, const Value& got) {
    return "argument " + std::to_string(position) + " must be " + std::string(wanted) + ", not " +
           std::string(kind_name(got.kind()));
}

std::string wrong_count(std::size_t wanted, std::size_t got) {
    return "wants " + std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") + ", got " + std::to_string(got);
}

namespace {

using K = Value::Kind;

bool is_number(const Value& v) { return v.kind() == K::Int || v.kind() == K::Double; }

// Exact order of an integer and a decimal (converting the integer to double would
// round above 2^53).
std::partial_ordering compare_int_double(std::int64_t i, double d) {
    // NaN has to leave first: it passes both range tests below, and casting it to an integer is
    // undefined.
    if (std::isnan(d)) return std::partial_ordering::unordered;
    constexpr double kTwo63 = 9223372036854775808.0;
    // These two tests keep the cast below defined. 2^63 is just above the largest int64, hence >=,
    // while -2^63 is itself an int64 and may go on, hence the strict <.
    if (d >= kTwo63) return std::partial_ordering::less;
    if (d < -kTwo63) return std::partial_ordering::greater;
    double whole = std::trunc(d);
    auto w = static_cast<std::int64_t>(whole);
    // Different whole parts decide alone: 9007199254740993 against 9007199254740992.0 is greater
    // here, though as doubles the two would be equal.
    if (i != w) return i < w ? std::partial_ordering::less : std::partial_ordering::greater;
    // With equal whole parts the fraction decides, and it has the sign of d: 3 against 3.5 leaves
    // 0.5, so less; -3 against -3.5 leaves -0.5, so greater.
    double frac = d - whole;
    if (frac > 0) return std::partial_ordering::less;
    if (frac < 0) return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

std::partial_ordering compare_numbers(const Value& a, const Value& b) {
    if (a.kind() == K::Int && b.kind() == K::Int) return a.as_int() <=> b.as_int();
    if (a.kind() == K::Double && b.kind() == K::Double) return a.as_double() <=> b.as_double();
    if (a.kind() == K::Int) return compare_int_double(a.as_int(), b.as_double());
    // Only a decimal a and an integer b remain. They are compared in swapped order, so less and
    // greater are flipped back; equivalent and unordered read the same both ways.
    std::partial_ordering r = compare_int_double(b.as_int(), a.as_double());
    if (r == std::partial_ordering::less) return std::partial_ordering::greater;
    if (r == std::partial_ordering::greater) return std::partial_ordering::less;
    return r;
}

std::string incompatible(const Value& a, const Value& b) {
    return "incompatible types for comparison: " + std::string(kind_name(a.kind())) + " and " +
           std::string(kind_name(b.kind()));
}

// Equality of two values of one basic kind; nil equals only nil.
bool equal(const Value& a, const Value& b, std::string& error) {
    // Nil is settled before the kind check, so comparing nil with a text is false rather than an
    // error.
    if (a.is_null() || b.is_null()) return a.is_null() && b.is_null();
    if (is_number(a) && is_number(b)) return compare_numbers(a, b) == std::partial_ordering::equivalent;
    if (a.kind() != b.kind()) {
        error = incompatible(a, b);
        return false;
    }
    switch (a.kind()) {
    case K::Bool: return a.as_bool() == b.as_bool();
    case K::Text: return a.as_text() == b.as_text();
    default: error = "can't compare values of kind " + std::string(kind_name(a.kind())); return false;
    }
}

// Unordered comes back in two cases: with error set, when the kinds can't be ordered, and without
// it, when a number is NaN.
std::partial_ordering order(const Value& a, const Value& b, std::string& error) {
    if (is_number(a) && is_number(b)) return compare_numbers(a, b);
    if (a.kind() != b.kind()) {
        error = incompatible(a, b);
        return std::partial_ordering::unordered;
    }
    if (a.kind() == K::Text) return a.as_text().compare(b.as_text()) <=> 0;
    error = "can't order values of kind " + std::string(kind_name(a.kind()));
    return std::partial_ordering::unordered;
}

// Follows the keys one level at a time, v being the value reached so far: with m, "a", 2 it finds
// "a" in m, then element 2 of that. Without keys it returns args[0], so args must not be empty.
FuncResult index(std::span<const Value> args) {
    Value v = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Value& k = args[i];
        switch (v.kind()) {
        // A missing map key yields nil below, so a nil met midway ends the lookup as nil, whatever
        // keys remain.
        case K::Null: return Value();
        case K::List: {
            if (k.kind() != K::Int) return FuncResult::failure("a list index must be an integer, not " + std::string(kind_name(k.kind())));
            auto items = v.as_list();
            if (k.as_int() < 0 || static_cast<std::uint64_t>(k.as_int()) >= items.size()) {
                return FuncResult::failure("index out of range: " + std::to_string(k.as_int()));
            }
            v = Value(items[static_cast<std::size_t>(k.as_int())]);
            break;
        }
        case K::Map: {
            if (k.kind() != K::Text) return FuncResult::failure("a map key must be a text, not " + std::string(kind_name(k.kind())));
            const Value* found = v.find(k.as_text());
            // The conditional makes a separate copy before v is overwritten, as found may point
            // into the map v holds.
            v = found ? *found : Value();
            break;
        }
        default: return FuncResult::failure("can't index a value of kind " + std::string(kind_name(v.kind())));
        }
    }
    return v;
}

FuncResult too_large() {
    return FuncResult::failure("result larger than " + std::to_string(limits::kTextBytes) + " bytes");
}

}  // namespace

// run marks where literal text not yet copied begins, and next is the argument the next verb
// takes. Verbs and arguments must match in number; too few or too many is a failure.
FuncResult format(std::string_view f, std::span<const Value> args) {
    std::string out;
    std::size_t next = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        out.append(f.data() + run, i - run);
        if (++i == f.size()) return FuncResult::failure("format ends with a lone %");
        if (f[i] == '%') {
            out += '%';
            run = i + 1;
            continue;
        }
        // -1 means no precision was given, which %f turns into 6 decimals; a point without digits,
        // as in %.f, means 0.
        int precision = -1;
        if (f[i] == '.') {
            precision = 0;
            while (++i < f.size() && f[i] >= '0' && f[i] <= '9') {
                precision = precision * 10 + (f[i] - '0');
                // Tested after each digit, so a long run of digits fails before precision can
                // overflow.
                if (precision > limits::kPrintfPrecision) {
                    return FuncResult::failure("precision larger than " + std::to_string(limits::kPrintfPrecision));
                }
            }
            if (i == f.size() || f[i] != 'f') return FuncResult::failure("a precision goes only with %f, as in %.2f");
        }
        char verb = f[i];
        run = i + 1;
        if (verb != 's' && verb != 'v' && verb != 'd' && verb != 'f') {
            return FuncResult::failure(std::string("unsupported verb %") + verb);
        }
        if (next >= args.size()) return FuncResult::failure(std::string("missing argument for %") + verb);
        const Value& a = args[next++];
        switch (verb) {
        case 's':
        case 'v': append_text(out, a); break;
        case 'd':
            // No conversion is made: a decimal fails under %d even when it is whole, such as 3.0.
            if (a.kind() != K::Int) return FuncResult::failure("%d needs an integer, not " + std::string(kind_name(a.kind())));
            append_text(out, a);
            break;
        case 'f': {
            if (!is_number(a)) return FuncResult::failure("%f needs a number, not " + std::string(kind_name(a.kind())));
            double d = a.kind() == K::Int ? static_cast<double>(a.as_int()) : a.as_double();
            if (!std::isfinite(d)) {
                append_double(out, d);
                break;
            }
            // The largest finite double has 309 digits before the point. With sign and point that
            // is 311 characters, which leaves 89 for decimals; a kPrintfPrecision above that needs
            // a bigger buffer.
            char buf[400];
            auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, precision < 0 ? 6 : precision);
            out.append(buf, r.ptr);
            break;
        }
        }
        // Checked after each argument, so large values stop early. The check after the loop covers
        // the closing literal text.
        if (out.size() > limits::kTextBytes) return too_large();
    }
    out.append(f.data() + run, f.size() - run);
    if (next < args.size()) {
        return FuncResult::failure(std::to_string(args.size() - next) + " argument" + (args.size() - next == 1 ? "" : "s") +
                                   " left over by the format");
    }
    if (out.size() > limits::kTextBytes) return too_large();
    return Value::text(out);
}

FuncResult call_builtin(Builtin b, std::span<const Value> args) {
    auto want = [&](std::size_t n) -> bool { return args.size() == n; };
    std::string error;
    switch (b) {
    case Builtin::Not:
        if (!want(1)) return FuncResult::failure(wrong_count(1, args.size()));
        return Value::boolean(!args[0].truth());
    case Builtin::Len: {
        if (!want(1)) return FuncResult::failure(wrong_count(1, args.size()));
        const Value& v = args[0];
        if (v.kind() == K::Text || v.kind() == K::List || v.kind() == K::Map || v.is_null()) {
            return Value::integer(static_cast<std::int64_t>(v.size()));
        }
        return FuncResult::failure("len of a value of kind " + std::string(kind_name(v.kind())));
    }
    case Builtin::Index:
        if (args.empty()) return FuncResult::failure("wants at least 1 argument, got 0");
        return index(args);
    case Builtin::Eq: {
        if (args.size() < 2) return FuncResult::failure("wants at least 2 arguments, got " + std::to_string(args.size()));
        // The first match ends the search, so eq 1 1 "a" is true, while eq 1 "a" 1 fails on the
        // mismatched kinds before it reaches the match.
        for (std::size_t i = 1; i < args.size(); ++i) {
            bool same = equal(args[0], args[i], error);
            if (!error.empty()) return FuncResult::failure(error);
            if (same) return Value::boolean(true);
        }
        return Value::boolean(false);
    }
    case Builtin::Ne: {
        if (!want(2)) return FuncResult::failure(wrong_count(2, args.size()));
        bool same = equal(args[0], args[1], error);
        // Tested before the negation: on mismatched kinds equal returns false, which would
        // otherwise come out as true.
        if (!error.empty()) return FuncResult::failure(error);
        return Value::boolean(!same);
    }
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge: {
        if (!want(2)) return FuncResult::failure(wrong_count(2, args.size()));
        std::partial_ordering o = order(args[0], args[1], error);
        if (!error.empty()) return FuncResult::failure(error);
        // A NaN operand gives unordered without an error, and all four tests are then false.
        bool r = b == Builtin::Lt ? o < 0 : b == Builtin::Le ? o <= 0 : b == Builtin::Gt ? o > 0 : o >= 0;
        return Value::boolean(r);
    }
    case Builtin::Print: {
        std::string out;
        for (const Value& a : args) {
            append_text(out, a);
            if (out.size() > limits::kTextBytes) return too_large();
        }
        return Value::text(out);
    }
    case Builtin::Printf:
        if (args.empty() || args[0].kind() != K::Text) return FuncResult::failure("the first argument must be the format text");
        return format(args[0].as_text(), args.subspan(1));
    case Builtin::And:
    case Builtin::Or:
    case Builtin::Caller: break;
    }
    return FuncResult::failure("not a built-in function");
}

FuncTable make_func_table(const FuncMap& caller) {
    static constexpr std::pair<std::string_view, Builtin> kBuiltins[] = {
        {"and", Builtin::And}, {"or", Builtin::Or},   {"not", Builtin::Not}, {"len", Builtin::Len},
        {"index", Builtin::Index}, {"eq", Builtin::Eq}, {"ne", Builtin::Ne},   {"lt", Builtin::Lt},
        {"le", Builtin::Le},   {"gt", Builtin::Gt},   {"ge", Builtin::Ge},   {"print", Builtin::Print},
        {"printf", Builtin::Printf},
    };
    FuncTable table;
    for (const auto& [name, b] : kBuiltins) table[std::string(name)] = Func{std::string(name), b, {}};
    for (const auto& [name, fn] : caller) {
        // Assigning through [] replaces a built-in of the same name. An empty function is skipped,
        // so it hides nothing.
        if (fn) table[name] = Func{name, Builtin::Caller, fn};
    }
    return table;
}

}  // namespace tmpl::detail
