// Errors: parse errors (syntax, escaping, missing files) and execution errors name the
// file and line; limits stop templates that would run away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reflect/record.hpp"
#include "render.hpp"

namespace people {

// Has no Password field, which the execution cases use to ask for a field that the record does not
// have.
struct UserInfo {
    std::string UserID;
    std::string UserName;
};
TARVO_RECORD(UserInfo, UserID, UserName)

}  // namespace people

namespace tmpl {
namespace {

struct ErrorCase {
    // Becomes part of the test name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<File> files;
    // The complete message, compared for equality: a change of wording, line number or file name
    // fails the case.
    std::string want;
};

class ParseErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ParseErrors, NameFileLineAndWhat) {
    const ErrorCase& c = GetParam();
    ParseResult r = Set::parse(c.files, testing::test_funcs());
    EXPECT_FALSE(r.ok());
    // The files are given with folders such as "site/" or "templates/", but the message has only
    // the base name in front of the line number.
    EXPECT_EQ(r.error, c.want);
}

// One file in a folder, for the cases that need no second template.
std::vector<File> page(std::string text) { return {{"site/page.html", std::move(text)}}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseErrors,
    ::testing::Values(
        // syntax
        ErrorCase{"unexpected_end",
                  {{"page.html", "{{template \"navbar.html\"}}"}, {"templates/navbar.html", "<nav>\n\n{{end}}</nav>"}},
                  "navbar.html:3: unexpected {{end}}"},
        ErrorCase{"unexpected_else", page("a\n{{else}}"), "page.html:2: unexpected {{else}}"},
        ErrorCase{"if_without_end", page("{{range .L}}\n{{if .X}}x"), "page.html:2: {{if}} has no matching {{end}}"},
        ErrorCase{"unclosed_action", page("a {{.X\n"), "page.html:1: unclosed action"},
        ErrorCase{"unclosed_comment", page("\n{{/* note"), "page.html:2: unclosed comment"},
        ErrorCase{"unterminated_string", page("{{\"abc}}"), "page.html:1: unterminated quoted string"},
        ErrorCase{"bad_character", page("{{.X ; .Y}}"), "page.html:1: unexpected \";\" in action"},
        ErrorCase{"unknown_function", page("{{nope .X}}"), "page.html:1: function \"nope\" not defined"},
        ErrorCase{"undefined_variable", page("{{$x}}"), "page.html:1: undefined variable \"$x\""},
        ErrorCase{"variable_out_of_scope", page("{{if true}}{{$y := 1}}{{end}}\n{{$y}}"),
                  "page.html:2: undefined variable \"$y\""},
        ErrorCase{"break_outside_range", page("{{if .X}}{{break}}{{end}}"), "page.html:1: {{break}} outside {{range}}"},
        ErrorCase{"break_in_range_else", page("{{range .X}}{{else}}{{continue}}{{end}}"),
                  "page.html:1: {{continue}} outside {{range}}"},
        ErrorCase{"argument_to_non_function", page("{{.X 1}}"),
                  "page.html:1: can't give an argument to a non-function in command"},
        ErrorCase{"pipe_into_non_function", page("{{1 | .X}}"), "page.html:1: can't pipe into a non-function in command"},
        ErrorCase{"empty_action", page("{{ }}"), "page.html:1: missing value in command"},
        ErrorCase{"nested_define", page("{{if .X}}{{define \"a\"}}{{end}}{{end}}"),
                  "page.html:1: {{define}} is only allowed at the top level of a file"},
        ErrorCase{"defined_twice_in_a_file", page("{{define \"a\"}}{{end}}\n{{define \"a\"}}{{end}}"),
                  "page.html:2: template \"a\" is already defined in this file at line 1"},
        ErrorCase{"template_name_not_quoted", page("{{template .X}}"), "page.html:1: {{template}} needs a quoted template name"},
        ErrorCase{"number_out_of_range", page("{{99999999999999999999}}"), "page.html:1: number out of range: 99999999999999999999"},
        ErrorCase{"missing_template", page("\n{{template \"nowhere\" .}}"), "page.html:2: no such template \"nowhere\""},
        // escaping
        ErrorCase{"action_in_tag_name", page("<{{.X}}>"), "page.html:1: an action in a tag name has no safe form"},
        ErrorCase{"action_splits_tag_name", page("<h{{if .X}}1{{else}}2{{end}}>"),
                  "page.html:1: a template action splits a tag name"},
        ErrorCase{"branch_then_tag_name_goes_on", page("<scr{{if .X}} a{{end}}ipt>{{.X}}</script>"),
                  "page.html:1: a template action splits a tag name"},
        ErrorCase{"action_as_attribute", page("<a {{.X}}>"), "page.html:1: an action in an attribute name has no safe form"},
        ErrorCase{"action_in_attribute_name", page("<a on{{.X}}=\"f()\">"),
                  "page.html:1: an action in an attribute name has no safe form"},
        ErrorCase{"unclosed_comment_at_end", page("<p>\n<!-- {{.X}}"),
                  "page.html:2: template \"page.html\" ends inside an HTML comment"},
        ErrorCase{"unclosed_comment_in_called_file",
                  {{"page.html", "{{template \"navbar.html\"}}<p>x</p>"}, {"templates/navbar.html", "<nav>\n</nav><!-- "}},
                  "navbar.html:2: template \"navbar.html\" ends inside an HTML comment"},
        ErrorCase{"ends_inside_attribute", page("<a href=\"{{.X}}"),
                  "page.html:1: template \"page.html\" ends inside a URL in an attribute value"},
        ErrorCase{"if_branches_differ", page("{{if .X}}<a href=\"{{end}}x"),
                  "page.html:1: the branches of {{if}} end in different contexts: the start of a URL in an attribute "
                  "value and HTML text"},
        ErrorCase{"range_body_differs", page("\n{{range .X}}<script>{{end}}</script>"),
                  "page.html:2: the body of {{range}} starts in HTML text but ends in JavaScript in <script>"},
        ErrorCase{"template_literal", page("<script>var s = `{{.X}}`;</script>"),
                  "page.html:1: an action inside a JavaScript template literal has no safe form"},
        ErrorCase{"regexp_literal", page("<script>var r = /{{.X}}/;</script>"),
                  "page.html:1: an action inside a JavaScript regular expression has no safe form"},
        ErrorCase{"srcdoc", page("<iframe srcdoc=\"{{.X}}\"></iframe>"),
                  "page.html:1: an action in a srcdoc attribute (a page inside an attribute) has no safe form"},
        ErrorCase{"ambiguous_slash", page("<script>var a = {{if .X}}b{{else}}({{end}} /x/</script>"),
                  "page.html:1: a \"/\" here could start a division or a regular expression, depending on the branch "
                  "taken before it"},
        ErrorCase{"recursion_changes_context", page("{{define \"r\"}}{{if .}}{{template \"r\" .X}}{{end}}<a title=\"{{end}}{{template \"r\"}}\">"),
                  "page.html:1: template \"r\" calls itself but ends in an attribute value, not in HTML text where it "
                  "starts"},
        ErrorCase{"escaping_error_in_called_file",
                  {{"page.html", "{{template \"menu.html\"}}"}, {"deep/menu.html", "<ul>\n<li {{.X}}>"}},
                  "menu.html:2: an action in an attribute name has no safe form"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// An empty list is refused at once, so a caller never gets a set that has nothing to execute.
TEST(ParseErrors, NoFilesIsAnError) { EXPECT_EQ(Set::parse({}).error, "no template files to parse"); }

// ---- execution errors -----------------------------------------------------------------

struct ExecCase {
    const char* name;
    std::string text;
    // What the page holds when execution stops. Text written before the failing action stays in
    // the output.
    std::string want_page;
    std::string want_error;
};

class ExecErrors : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecErrors, NameFileLineAndKeepWhatWasWritten) {
    const ExecCase& c = GetParam();
    // UserID is the text "7" and not a number, which makes %d fail on it. Num is an integer, which
    // makes ranging over it and comparing it with text fail.
    Value data = Value::map({{"User", to_value(people::UserInfo{"7", "somchai"})},
                             {"Nums", to_value(std::vector<int>{1, 2})},
                             {"Num", Value::integer(3)}});
    // Parsing must succeed here: these templates are well formed, and their errors depend on the
    // data or on how far the calls go.
    ParseResult parsed = Set::parse({{"pages/page.html", c.text}}, testing::test_funcs());
    // Must stop the test on failure, since parsed.set is dereferenced below.
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    std::string out;
    Status s = parsed.set->execute(out, data);
    EXPECT_EQ(s.error, c.want_error);
    // Checked after an error too: a caller that sends the output has to reckon with half a page,
    // such as "<p>somchai</p>" followed by an open "<p>".
    EXPECT_EQ(out, c.want_page);
}

// Two limits are needed. The endless loop writes one "x" on each level and stops at the depth
// limit with 256 of them. The doubling template goes only about 40 levels deep, well under that
// limit, but calls itself twice on each level, some 2^40 calls in all, so only the step limit ends
// it. In the called template the two line breaks after {{define}} are written first, and the line
// reported is that of the field, 3, not that of the call.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecErrors,
    ::testing::Values(
        ExecCase{"not_a_record_field", "<p>{{.User.UserName}}</p>\n<p>{{.User.Password}}</p>", "<p>somchai</p>\n<p>",
                 "page.html:2: \"Password\" is not a field of the record"},
        ExecCase{"function_error", "before {{add 1 \"x\"}} after", "before ",
                 "page.html:1: error calling add: argument 2 must be an integer, not text"},
        ExecCase{"caller_function_failure", "{{fail}}", "", "page.html:1: error calling fail: asked to fail"},
        ExecCase{"incomparable", "{{if lt .Num \"a\"}}{{end}}", "",
                 "page.html:1: error calling lt: incompatible types for comparison: integer and text"},
        ExecCase{"range_over_integer", "{{range .Num}}{{end}}", "", "page.html:1: can't range over a value of kind integer"},
        ExecCase{"index_out_of_range", "{{index .Nums 10}}", "", "page.html:1: error calling index: index out of range: 10"},
        ExecCase{"field_of_text", "{{.User.UserName.Length}}", "",
                 "page.html:1: can't read field \"Length\" of a value of kind text"},
        ExecCase{"printf_wrong_kind", "{{printf \"%d\" .User.UserID}}", "",
                 "page.html:1: error calling printf: %d needs an integer, not text"},
        ExecCase{"printf_missing_argument", "{{printf \"%s %s\" 1}}", "",
                 "page.html:1: error calling printf: missing argument for %s"},
        ExecCase{"printf_unsupported_verb", "{{printf \"%x\" 1}}", "", "page.html:1: error calling printf: unsupported verb %x"},
        ExecCase{"len_of_number", "{{len 3}}", "", "page.html:1: error calling len: len of a value of kind integer"},
        ExecCase{"error_inside_called_template", "{{define \"t\"}}\n\n{{.Nope}}{{end}}a{{template \"t\" .User}}", "a\n\n",
                 "page.html:3: \"Nope\" is not a field of the record"},
        ExecCase{"endless_recursion", "{{define \"loop\"}}x{{template \"loop\" .}}{{end}}{{template \"loop\" .}}",
                 std::string(256, 'x'), "page.html:1: templates nested deeper than 256 levels"},
        ExecCase{"exponential_calls",
                 "{{define \"e\"}}{{if lt . 40}}{{template \"e\" (add . 1)}}{{template \"e\" (add . 1)}}{{end}}{{end}}"
                 "{{template \"e\" 0}}",
                 "", "page.html:1: more than 5000000 steps"}),
    [](const ::testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

// ---- loading files ---------------------------------------------------------------------

class LoadFiles : public ::testing::Test {
protected:
    // Runs before each test and builds a small site on disk. The test name in the folder name
    // keeps tests that run at the same time from sharing files.
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("tarvo-templates-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Creates the root along with the subfolder. Both must exist before write is called,
        // because ofstream does not create folders.
        std::filesystem::create_directories(root_ / "templates");
        write("page.html", "{{template \"navbar.html\" .}}<main>{{.}}</main>");
        // The {{define}} inside the nav prints nothing where it stands. Only the call after it
        // writes the "B".
        write("templates/navbar.html", "<nav>{{define \"brand\"}}B{{end}}{{template \"brand\"}}</nav>");
    }
    // Also runs after a failed assertion, so no folder is left behind for the next run.
    void TearDown() override { std::filesystem::remove_all(root_); }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // test parses it. Writing to a path again replaces the earlier contents.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

    // Set in SetUp and valid only while a test runs.
    std::filesystem::path root_;
};

TEST_F(LoadFiles, ReadsRelativeToTheRootAndParses) {
    // The paths are joined to the root for reading, while the page calls the second file by its
    // base name, "navbar.html".
    ParseResult r = Set::parse_files(root_, {"page.html", "templates/navbar.html"});
    ASSERT_TRUE(r.ok()) << r.error;
    std::string out;
    EXPECT_TRUE(r.set->execute(out, Value::text("ก")).ok());
    // The output is that of page.html, the first file in the list, with the navigation bar in its
    // place.
    EXPECT_EQ(out, "<nav>B</nav><main>ก</main>");
}

TEST_F(LoadFiles, AMissingOrUnreadableFileNamesThePathAsGiven) {
    // The message repeats the path as it stands in the list, without the root, so the expected
    // text does not depend on the temporary folder.
    EXPECT_EQ(Set::parse_files(root_, {"page.html", "templates/footer.html"}).error,
              "open templates/footer.html: no such file or directory");
    // SetUp made "templates" a folder, so the path exists but cannot be read as a file. That gets
    // its own message.
    EXPECT_EQ(Set::parse_files(root_, {"page.html", "templates"}).error, "read templates: is a directory");
}

TEST_F(LoadFiles, AParseErrorNamesTheFileByItsBaseName) {
    write("templates/navbar.html", "<nav>\n{{if .X}}</nav>");
    // Once a file has been read, errors use its base name, unlike the open and read errors above,
    // which keep the folder.
    EXPECT_EQ(Set::parse_files(root_, {"page.html", "templates/navbar.html"}).error,
              "navbar.html:2: {{if}} has no matching {{end}}");
}

}  // namespace
}  // namespace tmpl
