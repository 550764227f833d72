// Field lists of plain records, so generic code (the JSON writer, the template engine)
// can walk a struct's fields by name without glue code per field.
//
//   struct Branch { std::string PR_CODE; std::string BR_NAME; };
//   TARVO_RECORD(Branch, PR_CODE, BR_NAME)
//
// The macro must stand in the namespace of the record (it defines a function found by
// argument-dependent lookup). Fields are visited in the order the macro lists them.
#pragma once

#include <string_view>
#include <tuple>
#include <utility>

namespace reflect {

// Pairs a field's name with a pointer to member. It refers to no object, so one table serves all
// objects of T.
template <class T, class M>
struct Field {
    std::string_view name;
    M T::*member;
};

// Deduces T and M from the member pointer, so the macros need not spell out a field's type.
template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
    return {name, member};
}

// Holds when argument-dependent lookup finds a tarvo_fields() that accepts a const T*. A class
// publicly derived from a record passes too, through pointer conversion, and then shows only the
// base's fields.
template <class T>
concept Record = requires { tarvo_fields(static_cast<const T*>(nullptr)); };

template <Record T>
constexpr auto fields_of() {
    // The null pointer is never dereferenced; its type alone selects the overload that
    // TARVO_RECORD defined.
    return tarvo_fields(static_cast<const T*>(nullptr));
}

template <Record T>
constexpr std::size_t field_count() {
    // Read from the tuple's type, so no object is needed: the Branch example above gives 2.
    return std::tuple_size_v<decltype(fields_of<T>())>;
}

// Calls fn(name, value) for each field of obj, in declaration order.
template <Record T, class Fn>
void for_each_field(T& obj, Fn&& fn) {
    // The comma fold calls fn from left to right, for Branch first with "PR_CODE" and then with
    // "BR_NAME". The value is the field itself, not a copy, so fn can change it. For a const
    // object T is deduced as const: it is removed for the lookup, but obj keeps it and fn gets
    // const values.
    std::apply([&](auto... f) { (fn(f.name, obj.*(f.member)), ...); }, fields_of<std::remove_const_t<T>>());
}

}  // namespace reflect

// The name is the member's spelling turned into a string literal, so the view in Field stays
// valid, and renaming a member also renames it for generic code. The leading :: finds reflect from
// whatever namespace the record is in.
#define TARVO_REFLECT_FIELD(T, f) ::reflect::field(#f, &T::f)

// Forces one more scan, for preprocessors that would otherwise hand __VA_ARGS__ on as a single
// argument.
#define TARVO_REFLECT_EXPAND(x) x
// Yields its 33rd argument. The fields come first and push the list of TARVO_R macros to the
// right, so with two fields R32 is the 3rd argument and R2 the 33rd.
#define TARVO_REFLECT_GET(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18,  \
                          _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...) \
    NAME
// Ends the chain, without a trailing comma.
#define TARVO_R1(T, a) TARVO_REFLECT_FIELD(T, a)
// Each of these emits one field and passes the rest to the macro one lower: R3 with a, b, c emits
// a, then R2 emits b and R1 emits c. They are separate macros because a macro is not expanded
// again inside its own expansion.
#define TARVO_R2(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R1(T, __VA_ARGS__))
#define TARVO_R3(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R2(T, __VA_ARGS__))
#define TARVO_R4(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R3(T, __VA_ARGS__))
#define TARVO_R5(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R4(T, __VA_ARGS__))
#define TARVO_R6(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R5(T, __VA_ARGS__))
#define TARVO_R7(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R6(T, __VA_ARGS__))
#define TARVO_R8(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R7(T, __VA_ARGS__))
#define TARVO_R9(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R8(T, __VA_ARGS__))
#define TARVO_R10(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R9(T, __VA_ARGS__))
#define TARVO_R11(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R10(T, __VA_ARGS__))
#define TARVO_R12(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R11(T, __VA_ARGS__))
#define TARVO_R13(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R12(T, __VA_ARGS__))
#define TARVO_R14(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R13(T, __VA_ARGS__))
#define TARVO_R15(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R14(T, __VA_ARGS__))
#define TARVO_R16(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R15(T, __VA_ARGS__))
#define TARVO_R17(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R16(T, __VA_ARGS__))
#define TARVO_R18(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R17(T, __VA_ARGS__))
#define TARVO_R19(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R18(T, __VA_ARGS__))
#define TARVO_R20(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R19(T, __VA_ARGS__))
#define TARVO_R21(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R20(T, __VA_ARGS__))
#define TARVO_R22(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R21(T, __VA_ARGS__))
#define TARVO_R23(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R22(T, __VA_ARGS__))
#define TARVO_R24(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R23(T, __VA_ARGS__))
#define TARVO_R25(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R24(T, __VA_ARGS__))
#define TARVO_R26(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R25(T, __VA_ARGS__))
#define TARVO_R27(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R26(T, __VA_ARGS__))
#define TARVO_R28(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R27(T, __VA_ARGS__))
#define TARVO_R29(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R28(T, __VA_ARGS__))
#define TARVO_R30(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R29(T, __VA_ARGS__))
#define TARVO_R31(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R30(T, __VA_ARGS__))
// The longest record has 32 fields; with 33, TARVO_REFLECT_GET would pick the last field's name
// instead of a macro. Raising the limit takes a new macro here, one more parameter there and a new
// first entry in the list in TARVO_RECORD, all together.
#define TARVO_R32(T, a, ...) TARVO_REFLECT_FIELD(T, a), TARVO_REFLECT_EXPAND(TARVO_R31(T, __VA_ARGS__))

// Defines an overload whose unnamed parameter only carries the type. It is inline, so the macro
// can stand in a header included in several places. The record must be complete at this point and
// its listed members accessible, since the function is no friend of it. The list must fall from
// R32 to R1 without gaps, as its order does the counting.
#define TARVO_RECORD(T, ...)                                                                                    \
    [[maybe_unused]] inline constexpr auto tarvo_fields(const T*) {                                             \
        return std::make_tuple(TARVO_REFLECT_EXPAND(TARVO_REFLECT_GET(                                          \
            __VA_ARGS__, TARVO_R32, TARVO_R31, TARVO_R30, TARVO_R29, TARVO_R28, TARVO_R27, TARVO_R26, TARVO_R25, \
            TARVO_R24, TARVO_R23, TARVO_R22, TARVO_R21, TARVO_R20, TARVO_R19, TARVO_R18, TARVO_R17, TARVO_R16,   \
            TARVO_R15, TARVO_R14, TARVO_R13, TARVO_R12, TARVO_R11, TARVO_R10, TARVO_R9, TARVO_R8, TARVO_R7,      \
            TARVO_R6, TARVO_R5, TARVO_R4, TARVO_R3, TARVO_R2, TARVO_R1)(T, __VA_ARGS__)));                       \
    }
