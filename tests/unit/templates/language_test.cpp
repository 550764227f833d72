// The template language: pipelines, variables, control structures, sets of files,
// trimming, truth, comparisons and printf.
#include <gtest/gtest.h>

#include "reflect/record.hpp"
#include "render.hpp"

namespace catalogue {

// Sample record that templates read by field name, as in {{(index .Items 2).Name}}. The fixture
// fills it by position, so the field order must match the initialisers there.
struct Item {
    std::string Name;
    // A double, though whole prices are expected without a decimal part: 41500 prints as 41500 in
    // the set test, while 59900.5 needs the money function to become 59900.50.
    double Price = 0;
    std::int64_t Count = 0;
    bool Active = false;
};
// These are the names as templates spell them, so renaming a field here means changing the
// templates below.
TARVO_RECORD(Item, Name, Price, Count, Active)

struct Group {
    std::string Title;
    // May be empty: the group "Sport" has no items, which drives the {{else}} of the inner range
    // in nested_range and gives Sport(-).
    std::vector<Item> Items;
};
TARVO_RECORD(Group, Title, Items)

}  // namespace catalogue

namespace tmpl {
namespace {

using testing::render;

// Builds the root data for nearly all tests in this file, anew on every call. The expected texts
// depend on these exact values, so add keys rather than change them. Missing, No and zz in Map
// must stay absent, because several rows test lookups that find nothing.
Value fixture() {
    // Number and order both matter: dollar_is_root prints Num once per item and expects 333, and
    // rows pick Wave as index 0 and PCX as index 2.
    std::vector<catalogue::Item> items{{"Wave", 41500, 2, true}, {"Click", 59900.5, 0, false}, {"PCX", 89000, 7, true}};
    std::map<std::string, Value> data;
    // Six Thai code points of three UTF-8 bytes, so len counts 18 bytes. In len_of_each_kind the
    // result "31840" is 3 items, 18 bytes, 4 map keys and 0 for nil, run together.
    data["Name"] = Value::text("ฮอนด้า");
    data["Num"] = Value::integer(3);
    // Shows in truth_table that a number below zero counts as true; only zero itself is false.
    data["Neg"] = Value::integer(-4);
    data["Dec"] = Value::decimal(2.5);
    data["Zero"] = Value::integer(0);
    data["T"] = Value::boolean(true);
    data["F"] = Value::boolean(false);
    // A key that is present with a null value, as opposed to a key that is absent. The rows expect
    // both to behave as empty in if and range.
    data["Nil"] = Value();
    data["Items"] = to_value(items);
    // "Auto" gets its own copy of the three items, and "Sport" an empty list, so one nested range
    // meets both the filled and the empty case.
    data["Groups"] = to_value(std::vector<catalogue::Group>{{"Auto", items}, {"Sport", {}}});
    // Also serves and_or_stop_early: {{and .F (index .Empty 5)}} asks for an element that does not
    // exist, yet no error is expected, because the first argument already settles the result.
    data["Empty"] = Value::list({});
    // Small enough to trace by hand: the sum is 0+1+2+3+4 = 10, and break_and_continue skips 1 and
    // stops at 3, leaving "02".
    data["Nums"] = to_value(std::vector<int>{0, 1, 2, 3, 4});
    // Given out of order on purpose of the range rows: the expected order is by byte, so B comes
    // before a, then b, then the Thai key, whose first byte is above all ASCII. The values alone
    // then read 0129.
    data["Map"] = to_value(std::map<std::string, int>{{"b", 2}, {"a", 1}, {"B", 0}, {"ก", 9}});
    // Two levels deep, so that the chain .Nested.inner.leaf and the call index .Nested "inner"
    // "leaf" can be shown to reach the same text.
    data["Nested"] = to_value(std::map<std::string, std::map<std::string, std::string>>{{"inner", {{"leaf", "deep"}}}});
    return to_value(data);
}

// One row of the table below. It carries no data of its own because all rows render against
// fixture().
struct Case {
    // Used as the test's name suffix, with the same limits GoogleTest sets everywhere: unique, and
    // made of ASCII letters, digits and underscores.
    const char* name;
    std::string text;
    std::string want;
};

class Language : public ::testing::TestWithParam<Case> {};

// Calls fixture() again for each row, so nothing a template assigns can carry over into another
// row.
TEST_P(Language, Renders) {
    const Case& c = GetParam();
    testing::Rendered r = render(c.text, fixture());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, c.want);
}

// Rows worth tracing: break_inner_loop_only enters the inner loop for $a = 0 and 1, prints 0 each
// time and breaks at 1, giving "00". In int_double_compare, 9007199254740993 is 2^53 + 1, which a
// double cannot hold; converting it would make both sides equal, so the expected false demands an
// exact comparison. In printf_verbs, %.0f turns 2.5 into 2, as ties go to the even digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Language,
    ::testing::Values(
        // values and pipelines
        Case{"field", "{{.Name}} {{.Num}} {{.Dec}}", "ฮอนด้า 3 2.5"},
        Case{"missing_key_is_empty", "[{{.Missing}}][{{.Missing.Deeper}}]", "[][]"},
        Case{"field_chain_on_map", "{{.Nested.inner.leaf}}", "deep"},
        Case{"pipe_is_last_argument", "{{.Num | printf \"%d items\"}}|{{\"a\" | print \"b\"}}", "3 items|ba"},
        Case{"pipe_chain", "{{.Num | add 1 | add 10}}", "14"},
        Case{"parenthesized", "{{printf \"%s-%v\" (print .Num) (index .Map \"a\")}}", "3-1"},
        Case{"chain_after_parens", "{{(index .Groups 0).Title}}/{{(index .Items 2).Name}}", "Auto/PCX"},
        Case{"literals", "{{\"a\\tb\\u0e01\"}}|{{`raw\\n`}}|{{0x1F}}|{{-7}}|{{1e3}}|{{.5}}|{{true}}|{{print nil}}",
             "a\tbก|raw\\n|31|-7|1000|0.5|true|"},
        Case{"len_of_each_kind", "{{print (len .Items) (len .Name) (len .Map) (len .Nil)}}", "31840"},
        Case{"index", "{{index .Nums 2}}|{{index .Map \"ก\"}}|[{{index .Map \"zz\"}}]|{{index .Nested \"inner\" \"leaf\"}}",
             "2|9|[]|deep"},
        // variables
        Case{"declare_and_assign_outer", "{{$x := 1}}{{if true}}{{$x = 2}}{{$y := 3}}{{$y}}{{end}}{{$x}}", "32"},
        Case{"shadowing_in_block", "{{$x := 1}}{{range .Nums}}{{$x := .}}{{end}}{{$x}}", "1"},
        Case{"assignment_persists_across_iterations", "{{$sum := 0}}{{range .Nums}}{{$sum = add $sum .}}{{end}}{{$sum}}",
             "10"},
        Case{"dollar_is_root", "{{range .Items}}{{$.Num}}{{end}}", "333"},
        Case{"variable_fields", "{{$g := index .Groups 0}}{{$g.Title}}:{{len $g.Items}}", "Auto:3"},
        Case{"if_declaration_visible_in_else", "{{if $n := .Zero}}yes{{else}}no {{$n}}{{end}}", "no 0"},
        // range
        Case{"range_list_index_and_element", "{{range $i, $e := .Items}}{{$i}}={{$e.Name}} {{end}}",
             "0=Wave 1=Click 2=PCX "},
        Case{"range_one_variable_is_element", "{{range $e := .Nums}}{{$e}}{{end}}", "01234"},
        Case{"range_map_in_byte_order", "{{range $k, $v := .Map}}{{$k}}={{$v}};{{end}}", "B=0;a=1;b=2;ก=9;"},
        Case{"range_map_dot_is_value", "{{range .Map}}{{.}}{{end}}", "0129"},
        Case{"range_else_empty_nil_missing",
             "{{range .Empty}}x{{else}}empty{{end}} {{range .Nil}}x{{else}}nil{{end}} {{range .No}}x{{else}}missing{{end}}",
             "empty nil missing"},
        Case{"range_else_not_run_when_elements", "{{range .Nums}}{{.}}{{else}}none{{end}}", "01234"},
        Case{"break_and_continue",
             "{{range .Nums}}{{if eq . 3}}{{break}}{{end}}{{if eq . 1}}{{continue}}{{end}}{{.}}{{end}}", "02"},
        Case{"break_inner_loop_only",
             "{{range $a := .Nums}}{{if lt $a 2}}{{range $.Nums}}{{if eq . 1}}{{break}}{{end}}{{.}}{{end}}{{end}}{{end}}",
             "00"},
        Case{"nested_range", "{{range .Groups}}{{.Title}}({{range .Items}}{{.Name}},{{else}}-{{end}}){{end}}",
             "Auto(Wave,Click,PCX,)Sport(-)"},
        // with, if
        Case{"with_sets_dot", "{{with .Name}}[{{.}}]{{else}}none{{end}}", "[ฮอนด้า]"},
        Case{"with_else_on_false", "{{with .Zero}}x{{else}}zero {{.Num}}{{end}}", "zero 3"},
        Case{"else_if_chain", "{{if .F}}a{{else if .Zero}}b{{else if .T}}c{{else}}d{{end}}", "c"},
        Case{"else_with", "{{with .Nil}}a{{else with .Dec}}{{.}}{{end}}", "2.5"},
        // truth
        Case{"truth_table",
             "{{if .Zero}}T{{else}}F{{end}}{{if 0.0}}T{{else}}F{{end}}{{if \"\"}}T{{else}}F{{end}}"
             "{{if .Empty}}T{{else}}F{{end}}{{if .Nil}}T{{else}}F{{end}}{{if .F}}T{{else}}F{{end}}"
             "{{if .Missing}}T{{else}}F{{end}}"
             "{{if .Num}}T{{else}}F{{end}}{{if \"0\"}}T{{else}}F{{end}}{{if .Nums}}T{{else}}F{{end}}"
             "{{if .Map}}T{{else}}F{{end}}{{if index .Items 0}}T{{else}}F{{end}}{{if .Neg}}T{{else}}F{{end}}",
             "FFFFFFFTTTTTT"},
        Case{"and_or_not", "{{and 1 0 2}}|{{and 1 2}}|{{or 0 \"\" \"x\"}}|{{or 0 \"\"}}|{{not .Empty}}|{{not 1}}",
             "0|2|x||true|false"},
        Case{"and_or_stop_early", "{{and .F (index .Empty 5)}}|{{or .T (index .Empty 5)}}", "false|true"},
        // comparisons
        Case{"int_double_compare",
             "{{lt 1 1.5}} {{eq 2 2.0}} {{gt .Dec .Num}} {{ge 3 3.0}} {{le 9007199254740993 9007199254740992.0}}",
             "true true false true false"},
        Case{"eq_any_of", "{{eq .Name \"x\" \"ฮอนด้า\"}} {{eq .Num 1 2}} {{ne .Num 3}} {{eq .Missing nil}} {{eq .Num nil}}",
             "true false false true false"},
        Case{"text_order", "{{lt \"a\" \"b\"}} {{lt \"B\" \"a\"}} {{ge \"ข\" \"ก\"}} {{eq .T true}}", "true true true true"},
        // printf
        Case{"printf_verbs", "{{printf \"%s|%d|%v|%f|%.2f|%.0f|%%|%v\" \"a\" 3 .Dec 1.5 2.345 2.5 .Nums}}",
             "a|3|2.5|1.500000|2.35|2|%|[0 1 2 3 4]"},
        Case{"printf_int_as_decimal", "{{printf \"%.1f\" .Num}}", "3.0"},
        // whitespace and comments
        Case{"trim_both_sides", "a  \n {{- .Num -}} \n  b", "a3b"},
        Case{"dash_without_blank_is_a_number", "x {{-3}}", "x -3"},
        Case{"comment_writes_nothing", "a{{/* one\ntwo */}}b {{- /* trimmed */ -}} c", "abc"},
        Case{"declaration_writes_nothing", "[{{$x := 5}}]", "[]"},
        Case{"newlines_inside_action", "{{printf\n  \"%d\"\n  .Num}}", "3"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- sets of files ------------------------------------------------------------------

TEST(Sets, DefineTemplateAndBlockAcrossFiles) {
    // The page comes first and calls "card", which a later file defines, so names must be resolved
    // after all files are read. "footer" has a define elsewhere that replaces its block body;
    // "aside" has none and keeps its own, with .Num as dot.
    std::vector<File> files{
        {"pages/page.html", "{{template \"card\" index .Items 0}}|{{block \"footer\" .}}default {{.Num}}{{end}}|"
                            "{{block \"aside\" .Num}}aside {{.}}{{end}}"},
        {"templates/cards.html", "{{define \"card\"}}<b>{{.Name}}</b>{{template \"price\" .Price}}{{end}}"
                                 "{{define \"price\"}} {{.}}{{end}}"},
        {"templates/footer.html", "{{define \"footer\"}}custom {{$.Num}}{{end}}"},
    };
    testing::Rendered r = testing::render(files, fixture());
    EXPECT_EQ(r.error, "");
    // Item 0 goes to "card", which hands its Price on to "price", hence Wave and 41500. $ in
    // "footer" is the value passed to that template, here the root, so $.Num is 3.
    EXPECT_EQ(r.page, "<b>Wave</b> 41500|custom 3|aside 3");
}

TEST(Sets, FileTemplatesAreNamedByBaseNameAndTheLaterFileWins) {
    // Both nav.html files get the same template name, since a backslash separates directories as a
    // slash does. The later one replaces the earlier body, and "shared" is likewise taken from the
    // last file that defines it.
    std::vector<File> files{
        {"page.html", "{{template \"nav.html\" .}}|{{template \"shared\"}}"},
        {"a/nav.html", "first {{define \"shared\"}}from first{{end}}"},
        {"b\\nav.html", "second {{.Num}}"},
        {"c/more.html", "{{define \"shared\"}}from later file{{end}}"},
    };
    testing::Rendered r = testing::render(files, fixture());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, "second 3|from later file");
}

// Three sets built from the same page: the block alone, with a define in a later file, and with a
// further block after that define. The last one shows that precedence goes by kind and not just by
// position.
TEST(Sets, ADefineBeatsABlockWhereverItStands) {
    const File page{"page.html", "<h1>{{block \"title\" .}}default{{end}}</h1>"};
    EXPECT_EQ(testing::render({page}, fixture()).page, "<h1>default</h1>");
    EXPECT_EQ(testing::render({page, {"x/shared.html", "{{define \"title\"}}defined{{end}}"}}, fixture()).page,
              "<h1>defined</h1>");
    EXPECT_EQ(testing::render({page, {"x/shared.html", "{{define \"title\"}}defined{{end}}"},
                               {"other.html", "{{block \"title\" .}}later block{{end}}"}},
                              fixture())
                  .page,
              "<h1>defined</h1>");
}

TEST(Sets, TheFirstFileIsTheOneExecuted) {
    // The page is deliberately second here. The define in the first file writes nothing where it
    // stands, so its output is just "top".
    testing::Rendered r = testing::render({{"x/shared.html", "{{define \"a\"}}A{{end}}top"}, {"page.html", "page"}}, fixture());
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, "top");
}

TEST(Sets, RecursiveTemplateWalksATree) {
    // Children is present but empty, which is false in {{if .Children}}; this is what ends the
    // recursion and avoids an empty <ul>.
    auto leaf = [](const char* n) { return Value::map({{"Name", Value::text(n)}, {"Children", Value::list({})}}); };
    Value tree = Value::map({{"Name", Value::text("root")},
                             {"Children", Value::list({leaf("a"), Value::map({{"Name", Value::text("b")},
                                                                              {"Children", Value::list({leaf("c")})}})})}});
    // The template "node" calls itself for every child with that child as dot, so .Name and
    // .Children refer to a different node at each depth.
    testing::Rendered r = testing::render(
        "{{define \"node\"}}<li>{{.Name}}{{if .Children}}<ul>{{range .Children}}{{template \"node\" .}}{{end}}</ul>{{end}}</li>"
        "{{end}}<ul>{{template \"node\" .}}</ul>",
        tree);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, "<ul><li>root<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul></li></ul>");
}

TEST(Sets, CallerFunctionsReceiveValuesAndMayHideBuiltins) {
    // A local copy of the helpers' functions, so replacing entries below does not affect other
    // tests.
    FuncMap funcs = testing::test_funcs();
    // Takes the Value itself, so it accepts a list without conversion. The result "mine" instead
    // of 3 proves that the built-in len was hidden.
    funcs["len"] = func([](const Value&) { return std::string("mine"); });
    funcs["money"] = func([](double d) {
        char buf[64];
        // Passing the buffer's size bounds the write and keeps the text terminated; 59900.5
        // becomes 59900.50.
        std::snprintf(buf, sizeof buf, "%.2f", d);
        return std::string(buf);
    });
    testing::Rendered r = testing::render("{{len .Items}} {{money (index .Items 1).Price}} {{add .Num 1}}", fixture(), funcs);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.page, "mine 59900.50 4");
}

TEST(Sets, ExecutionAppendsToTheGivenTextAndASetRunsManyTimes) {
    ParseResult parsed = Set::parse({{"page.html", "<p>{{.}}</p>"}});
    // ASSERT, because parsed.set is dereferenced next and a failed parse must end the test here
    // with its message.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::string out = "head|";
    // Appends to out instead of replacing it, so "head|" must survive both runs. The second run
    // reuses the same set with a text value and must still escape it, giving &lt;2&gt;.
    EXPECT_TRUE(parsed.set->execute(out, Value::integer(1)).ok());
    EXPECT_TRUE(parsed.set->execute(out, Value::text("<2>")).ok());
    EXPECT_EQ(out, "head|<p>1</p><p>&lt;2&gt;</p>");
}

}  // namespace
}  // namespace tmpl
