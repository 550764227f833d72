// The value model: conversion of C++ data, shared storage, text forms, typed functions.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "reflect/record.hpp"
#include "templates/function.hpp"
#include "templates/to_value.hpp"
#include "templates/value.hpp"

namespace shop {

// Used both nested inside Model and alone in the text-form table, where Part{"A1", 1.5} has to
// print as {A1 1.5}: the bare values, in the order the record macro lists them.
struct Part {
    std::string PT_CODE;
    double Price = 0;
};
TARVO_RECORD(Part, PT_CODE, Price)

struct Model {
    std::string ModelName;
    std::int64_t Count = 0;
    bool Shown = false;
    std::optional<std::string> Note;
    std::vector<Part> Parts;
    std::map<std::string, int> Stock;
};
// The order listed here is the order the schema test expects from schema().names. The tests also
// fill the struct by position, so a new field has to be added to the struct, this list and the
// expected names together.
TARVO_RECORD(Model, ModelName, Count, Shown, Note, Parts, Stock)

// A type the engine does not know, converted by its own hook.
struct Day {
    int y, m, d;
};
// Declared in Day's own namespace, so argument-dependent lookup can find it from the converter's
// header, which is included before Day exists. Numbers are not padded: {2024, 1, 5} becomes
// "5/1/2024".
inline tmpl::Value tarvo_template_value(const Day& day) {
    return tmpl::Value::text(std::to_string(day.d) + "/" + std::to_string(day.m) + "/" + std::to_string(day.y));
}

struct Promo {
    std::string Title;
    Day Start;
};
TARVO_RECORD(Promo, Title, Start)

}  // namespace shop

namespace tmpl {
namespace {

using K = Value::Kind;

TEST(ToValue, RecordsKeepFieldNamesInDeclarationOrderAndConvertNestedData) {
    shop::Model m{"Click 160", 3, true, std::nullopt, {{"A1", 10.5}, {"B2", 20}}, {{"west", 2}, {"east", 1}}};
    Value v = to_value(m);
    ASSERT_EQ(v.kind(), K::Record);
    EXPECT_EQ(v.schema().names, (std::vector<std::string>{"ModelName", "Count", "Shown", "Note", "Parts", "Stock"}));
    EXPECT_EQ(v.find("ModelName")->as_text(), "Click 160");
    EXPECT_EQ(v.find("Count")->as_int(), 3);
    EXPECT_TRUE(v.find("Shown")->as_bool());
    // An empty optional keeps its field and gives it a null value, while a name that is not in the
    // record gives a null pointer. Callers have to tell the two apart before they dereference.
    EXPECT_TRUE(v.find("Note")->is_null());
    EXPECT_EQ(v.find("Missing"), nullptr);
    const Value& parts = *v.find("Parts");
    ASSERT_EQ(parts.kind(), K::List);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.as_list()[1].find("PT_CODE")->as_text(), "B2");
    // The price was written as the integer 20, so this shows that the declared field type decides
    // the kind, not how whole the number is.
    EXPECT_EQ(parts.as_list()[1].find("Price")->kind(), K::Double);
    const Value& stock = *v.find("Stock");
    ASSERT_EQ(stock.kind(), K::Map);
    // std::map already hands over "east" before "west". The case where conversion itself has to
    // sort is the unordered_map in the next test but one.
    EXPECT_EQ(stock.as_map()[0].key, "east");
    EXPECT_EQ(stock.find("west")->as_int(), 2);
}

TEST(ToValue, UnknownFieldTypesConvertThroughTheirHook) {
    Value v = to_value(shop::Promo{"Sale", {2024, 1, 5}});
    EXPECT_EQ(v.find("Start")->as_text(), "5/1/2024");
}

TEST(ToValue, ScalarsAndContainers) {
    EXPECT_EQ(to_value(std::string("ก")).as_text(), "ก");
    EXPECT_EQ(to_value("lit").as_text(), "lit");
    EXPECT_EQ(to_value(std::string_view("sv")).as_text(), "sv");
    // A null character pointer has to be caught before any length is taken, and becomes a null
    // value rather than empty text.
    EXPECT_TRUE(to_value(static_cast<const char*>(nullptr)).is_null());
    EXPECT_EQ(to_value(true).kind(), K::Bool);
    EXPECT_EQ(to_value(7).kind(), K::Int);
    // std::uint8_t is a character type to the language, yet it has to convert as a number: 200
    // stays 200 and does not become text or a negative value.
    EXPECT_EQ(to_value(std::uint8_t{200}).as_int(), 200);
    EXPECT_EQ(to_value(2.5f).kind(), K::Double);
    // 18446744073709551615 is beyond the signed 64-bit range, so it is expected as a Double, which
    // holds it only approximately, instead of wrapping to -1.
    EXPECT_EQ(to_value(std::numeric_limits<std::uint64_t>::max()).kind(), K::Double);
    EXPECT_TRUE(to_value(std::optional<int>{}).is_null());
    EXPECT_EQ(to_value(std::optional<int>{4}).as_int(), 4);
    std::unordered_map<std::string, int> u{{"z", 1}, {"a", 2}};
    Value m = to_value(u);
    EXPECT_EQ(m.as_map()[0].key, "a");
    EXPECT_EQ(to_value(std::vector<std::vector<int>>{{1}, {2, 3}}).as_list()[1].size(), 2u);
}

TEST(Value, MapKeysInByteOrderAndTheLaterDuplicateWins) {
    // The first bytes are 0x42 for "B", 0x62 for "b" and 0xE0 for the Thai letter, so the bytes
    // must be compared as unsigned; as signed chars the Thai key would come first. Four entries
    // with "b" twice leave three, and "b" keeps the later value, 4.
    Value m = Value::map({{"b", Value::integer(1)}, {"ก", Value::integer(2)}, {"B", Value::integer(3)},
                          {"b", Value::integer(4)}});
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.as_map()[0].key, "B");
    EXPECT_EQ(m.as_map()[1].key, "b");
    EXPECT_EQ(m.as_map()[2].key, "ก");
    EXPECT_EQ(m.find("b")->as_int(), 4);
}

TEST(Value, CopiesShareStorageAndOutliveTheOriginal) {
    std::string long_text(100, 'x');
    Value copy;
    {
        Value original = Value::list({Value::text(long_text), Value::text("short")});
        copy = original;
        // The same data address in both values proves that copying a list does not copy its
        // elements. The reads after the block then show that the copy alone keeps them alive.
        EXPECT_EQ(copy.as_list().data(), original.as_list().data());
    }
    EXPECT_EQ(copy.as_list()[0].as_text(), long_text);
    EXPECT_EQ(copy.as_list()[1].as_text(), "short");
    // Texts around the inline limit survive copies and moves intact.
    for (std::size_t n : {0u, 13u, 14u, 15u, 40u}) {
        std::string s(n, 'a');
        Value a = Value::text(s);
        Value b = a;
        // The copy in b is made before the move, so b must stay whole when a gives up its
        // contents; a is not read again.
        Value c = std::move(a);
        EXPECT_EQ(b.as_text(), s);
        EXPECT_EQ(c.as_text(), s);
    }
}

TEST(Value, TruthAndTextForms) {
    struct Case {
        Value v;
        bool truth;
        std::string text;
    };
    // Truth follows emptiness or zero, so the text "0" is true although the integer 0 is false.
    // Decimals print whole numbers without a point and stay in plain digits at 1e6, but use an
    // exponent at 1e21 and at 0.00001. Maps print in key order, whatever the order they were built
    // in.
    std::vector<Case> cases{
        {Value(), false, ""},
        {Value::boolean(false), false, "false"},
        {Value::integer(0), false, "0"},
        {Value::integer(-12), true, "-12"},
        {Value::decimal(0.0), false, "0"},
        {Value::decimal(20000), true, "20000"},
        {Value::decimal(1e6), true, "1000000"},
        {Value::decimal(0.1), true, "0.1"},
        {Value::decimal(-2.5), true, "-2.5"},
        {Value::decimal(1e21), true, "1e+21"},
        {Value::decimal(0.00001), true, "1e-05"},
        {Value::decimal(123456.789), true, "123456.789"},
        {Value::text(""), false, ""},
        {Value::text("0"), true, "0"},
        {Value::list({}), false, "[]"},
        {Value::list({Value::integer(12), Value::integer(15)}), true, "[12 15]"},
        {Value::map({}), false, "map[]"},
        {Value::map({{"k", Value::text("v")}, {"a", Value::integer(1)}}), true, "map[a:1 k:v]"},
        {to_value(shop::Part{"A1", 1.5}), true, "{A1 1.5}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.truth(), c.truth) << c.text;
        EXPECT_EQ(text_of(c.v), c.text);
    }
}

TEST(Func, TypedAdapterChecksCountAndKinds) {
    Function add = func([](std::int64_t a, std::int64_t b) { return a + b; });
    Value args[] = {Value::integer(2), Value::integer(40)};
    EXPECT_EQ(add(args).value.as_int(), 42);

    Value wrong_kind[] = {Value::integer(2), Value::text("x")};
    // Arguments are numbered from one in messages: the text sits at index 1 and is reported as
    // argument 2.
    EXPECT_EQ(add(wrong_kind).error, "argument 2 must be an integer, not text");
    Value one[] = {Value::integer(2)};
    EXPECT_EQ(add(one).error, "wants 2 arguments, got 1");

    // A decimal parameter takes integers too; texts come as string_view.
    Function half = func([](double d) { return d / 2; });
    // The integer 5 has to reach the lambda as 5.0; an integer division would give 2 instead of
    // 2.5.
    Value int_arg[] = {Value::integer(5)};
    EXPECT_EQ(half(int_arg).value.as_double(), 2.5);
    Function shout = func([](std::string_view s) { return std::string(s) + "!"; });
    Value text_arg[] = {Value::text("hi")};
    EXPECT_EQ(shout(text_arg).value.as_text(), "hi!");
    // A const Value& parameter accepts every kind, here even null, and a FuncResult returned by
    // the lambda is passed on as it is, so a typed function can report its own error.
    Function refuse = func([](const Value&) { return FuncResult::failure("no"); });
    Value any[] = {Value()};
    EXPECT_EQ(refuse(any).error, "no");
}

}  // namespace
}  // namespace tmpl
