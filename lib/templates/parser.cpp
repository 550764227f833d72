// Recursive-descent parser of the template language. Variables are resolved to frame
// slots here, so the executor never looks a variable up by name.
#include "templates/parser.hpp"

#include <charconv>
#include <map>

#include "templates/lexer.hpp"
#include "templates/limits.hpp"

namespace tmpl::detail {
namespace {

using ast::Arg;
using ast::Command;
using ast::Node;
using ast::NodeKind;
using ast::Pipeline;
using ast::Tree;

// Thrown by Parser::fail and caught in parse_file, which turns it into the error of the result.
// The throw leaves the whole recursion at once, so depth_ and the variable scopes are not put back
// and the Parser must not be used afterwards.
struct Failure {
    std::string text;
};

// Where a list of nodes stopped.
enum class Stop { Eof, End, Else, ElseIf, ElseWith };

// Which declarations a pipeline may start with.
enum class Decl { None, One, Two };

std::string keyword_name(NodeKind k) {
    switch (k) {
    case NodeKind::If: return "{{if}}";
    case NodeKind::With: return "{{with}}";
    case NodeKind::Range: return "{{range}}";
    default: return "{{block}}";
    }
}

// One object parses one file. Tokens are consumed left to right through pos_; parse_list hands
// each control structure to its own method, which calls parse_list again for the body. Nodes of
// the file itself go into the main tree, while define and block bodies become separate trees in
// out_. The methods share the scope state (vars_, next_slot_, frame_size_, range_depth_), so one
// that opens a scope has to close it before it returns.
class Parser {
public:
    // The token list must not be empty: peek() and next() fall back on its last element. funcs is
    // kept by reference and must outlive the parser.
    Parser(std::string_view file, std::vector<Token> tokens, const FuncTable& funcs)
        : file_(file), toks_(std::move(tokens)), funcs_(funcs) {}

    // Meant to be called once, since it moves out_ away at the end. A stray {{end}} or {{else}}
    // makes the outermost parse_list return early; only a stop at Eof means that the whole file
    // was consumed.
    ParsedFile run() {
        auto main = std::make_unique<Tree>();
        main->name = file_;
        main->file = file_;
        main->end_line = toks_.back().line;
        begin_tree();
        Stop s = parse_list(main->root, true);
        if (s == Stop::End) fail(stop_line_, "unexpected {{end}}");
        if (s != Stop::Eof) fail(stop_line_, "unexpected {{else}}");
        // Read after the list is parsed, because frame_size_ grows with each declaration that
        // needs a new highest slot.
        main->frame_size = frame_size_;
        out_.main = std::move(main);
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) {
        throw Failure{file_ + ":" + std::to_string(line) + ": " + what};
    }

    // Looking past the end yields the last token, Eof, so callers can look several tokens ahead
    // without checking the length.
    const Token& peek(std::size_t ahead = 0) const {
        std::size_t i = pos_ + ahead;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    // Never moves past the final token: once Eof is reached, further calls keep returning it. The
    // reference stays valid while parsing goes on because toks_ is not changed after construction.
    const Token& next() {
        const Token& t = peek();
        if (pos_ < toks_.size() - 1) ++pos_;
        return t;
    }
    void expect_close(const std::string& what) {
        const Token& t = next();
        if (t.kind != Tok::Close) fail(t.line, "unexpected " + describe(t) + " in " + what);
    }
    // Counts one level of nesting and bounds the parser's own recursion: level 64 is accepted,
    // level 65 fails. Each normal return needs a matching leave().
    void enter(int line) {
        if (++depth_ > limits::kParseDepth) {
            fail(line, "nesting deeper than " + std::to_string(limits::kParseDepth) + " levels");
        }
    }
    void leave() { --depth_; }

    // ---- variables -------------------------------------------------------------

    struct TreeState {
        std::vector<std::pair<std::string, int>> vars;
        int next_slot;
        int frame_size;
        int range_depth;
    };
    TreeState save() const { return {vars_, next_slot_, frame_size_, range_depth_}; }
    void restore(TreeState s) {
        vars_ = std::move(s.vars);
        next_slot_ = s.next_slot;
        frame_size_ = s.frame_size;
        range_depth_ = s.range_depth;
    }
    // Starts a template with an empty scope: $ takes slot 0, so declared variables begin at slot 1
    // and the smallest frame has one slot.
    void begin_tree() {
        vars_ = {{"$", 0}};
        next_slot_ = 1;
        frame_size_ = 1;
        range_depth_ = 0;
    }
    // Gives the variable the next free slot. Declaring a name again is allowed and adds a second
    // entry that hides the first. With $ counted, 1024 slots can be in use: slot 1023 raises
    // next_slot_ to 1024 and passes, the one after it fails.
    int declare(const std::string& name, int line) {
        if (name == "$") fail(line, "cannot declare $");
        int slot = next_slot_++;
        if (static_cast<std::size_t>(next_slot_) > limits::kVariables) {
            fail(line, "more than " + std::to_string(limits::kVariables) + " variables");
        }
        // A high-water mark that pop() does not lower. Two {{if}} blocks in a row that each
        // declare one variable both use slot 1, and the frame size stays 2.
        frame_size_ = std::max(frame_size_, next_slot_);
        vars_.emplace_back(name, slot);
        return slot;
    }
    int lookup(std::string_view name, int line) {
        // Searches from the newest entry, so an inner declaration hides an outer one. With $x in
        // slots 1 and 2 the result is 2, and after the inner scope is popped it is 1 again.
        for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
            if (it->first == name) return it->second;
        }
        fail(line, "undefined variable \"" + std::string(name) + "\"");
    }
    // A scope boundary: the number of visible variables and the next free slot at that moment.
    struct Mark {
        std::size_t vars;
        int slot;
    };
    Mark mark() const { return {vars_.size(), next_slot_}; }
    // Ends the scope that began at m. Its names disappear and its slots become free for later
    // siblings, so marks must be popped in reverse order of creation.
    void pop(Mark m) {
        vars_.resize(m.vars);
        next_slot_ = m.slot;
    }

    // ---- lists and control structures -----------------------------------------

    Stop parse_list(std::vector<Node>& out, bool top) {
        Mark m = mark();
        Stop stop = Stop::Eof;
        while (true) {
            const Token& t = peek();
            if (t.kind == Tok::Eof) break;
            if (t.kind == Tok::Text) {
                Node n;
                n.kind = NodeKind::Text;
                n.line = t.line;
                n.text = std::string(t.text);
                out.push_back(std::move(n));
                next();
                continue;
            }
            const Token& open = next();  // Tok::Open
            int line = open.line;
            const Token& k = peek();
            bool done = false;
            switch (k.kind) {
            case Tok::End:
                // Callers use stop_line_ in messages and as the line of an else-if node. The next
                // list that stops overwrites it, so it has to be read before another list is
                // parsed.
                stop_line_ = line;
                next();
                expect_close("{{end}}");
                stop = Stop::End;
                done = true;
                break;
            case Tok::Else:
                stop_line_ = line;
                next();
                if (peek().kind == Tok::If || peek().kind == Tok::With) {
                    // For {{else if}} and {{else with}} only the keyword is consumed. The position
                    // is then at the condition, just where parse_branch expects to start.
                    stop = next().kind == Tok::If ? Stop::ElseIf : Stop::ElseWith;
                } else {
                    expect_close("{{else}}");
                    stop = Stop::Else;
                }
                done = true;
                break;
            case Tok::If:
            case Tok::With:
                next();
                out.push_back(parse_branch(k.kind == Tok::If ? NodeKind::If : NodeKind::With, line));
                break;
            case Tok::Range:
                next();
                out.push_back(parse_range(line));
                break;
            case Tok::Define:
                if (!top) fail(line, "{{define}} is only allowed at the top level of a file");
                next();
                // Adds no node to out: a definition produces no output where it stands and goes to
                // out_.defines.
                parse_define(line);
                break;
            case Tok::Template:
                next();
                out.push_back(parse_template(line));
                break;
            case Tok::Block:
                next();
                out.push_back(parse_block(line));
                break;
            case Tok::Break:
            case Tok::Continue: {
                bool is_break = k.kind == Tok::Break;
                // range_depth_ counts the {{range}} bodies around this point within the current
                // template, so an {{if}} between the loop and the {{break}} makes no difference.
                if (range_depth_ == 0) fail(line, std::string(is_break ? "{{break}}" : "{{continue}}") + " outside {{range}}");
                next();
                expect_close(is_break ? "{{break}}" : "{{continue}}");
                Node n;
                n.kind = is_break ? NodeKind::Break : NodeKind::Continue;
                n.line = line;
                out.push_back(std::move(n));
                break;
            }
            default: {
                Node n;
                n.kind = NodeKind::Action;
                n.line = line;
                // Anything that is not a keyword is an action. It may start with one declaration,
                // and that variable belongs to the enclosing list, so it stays visible until that
                // list ends.
                n.pipe = parse_pipeline(line, Decl::One, Tok::Close, "command");
                out.push_back(std::move(n));
                break;
            }
            }
            if (done) break;
        }
        // Variables declared in a body end here, before the caller parses the {{else}} part, which
        // therefore can't see them.
        pop(m);
        return stop;
    }

    // Parses {{if}} or {{with}} after its keyword, up to and including the matching {{end}}.
    Node parse_branch(NodeKind kind, int line) {
        enter(line);
        Node n;
        n.kind = kind;
        n.line = line;
        // Marked before the condition, so in {{if $x := .A}} the variable is visible in both the
        // body and the {{else}} part and is gone after {{end}}.
        Mark m = mark();
        n.pipe = parse_pipeline(line, Decl::One, Tok::Close, keyword_name(kind));
        Stop s = parse_list(n.body, false);
        if (s == Stop::Else) {
            Stop s2 = parse_list(n.alt, false);
            if (s2 == Stop::Eof) fail(line, keyword_name(kind) + " has no matching {{end}}");
            if (s2 != Stop::End) fail(stop_line_, "{{else}} after {{else}} in " + keyword_name(kind) + " of line " + std::to_string(line));
        } else if (s == Stop::ElseIf || s == Stop::ElseWith) {
            // An else-if becomes a nested branch that is the only node of alt. The whole chain has
            // one {{end}}, which the innermost call consumes, so nothing is left to match here. In
            // {{if .A}}x{{else if .B}}y{{end}} the outer alt holds the {{if .B}} node. Each link
            // also counts as one nesting level.
            n.alt.push_back(parse_branch(s == Stop::ElseIf ? NodeKind::If : NodeKind::With, stop_line_));
        } else if (s == Stop::Eof) {
            fail(line, keyword_name(kind) + " has no matching {{end}}");
        }
        pop(m);
        leave();
        return n;
    }

    // Like parse_branch, but the pipeline may declare two variables and only a plain {{else}} is
    // accepted.
    Node parse_range(int line) {
        enter(line);
        Node n;
        n.kind = NodeKind::Range;
        n.line = line;
        Mark m = mark();
        n.pipe = parse_pipeline(line, Decl::Two, Tok::Close, "{{range}}");
        // Raised for the body alone. The {{else}} part is parsed after it is lowered again, so a
        // {{break}} there is accepted only if another {{range}} encloses this one.
        ++range_depth_;
        Stop s = parse_list(n.body, false);
        --range_depth_;
        if (s == Stop::Else) {
            Stop s2 = parse_list(n.alt, false);
            if (s2 == Stop::Eof) fail(line, "{{range}} has no matching {{end}}");
            if (s2 != Stop::End) fail(stop_line_, "{{else}} after {{else}} in {{range}} of line " + std::to_string(line));
        } else if (s == Stop::ElseIf || s == Stop::ElseWith) {
            fail(stop_line_, "{{range}} takes a plain {{else}}, not {{else if}} or {{else with}}");
        } else if (s == Stop::Eof) {
            fail(line, "{{range}} has no matching {{end}}");
        }
        pop(m);
        leave();
        return n;
    }

    std::string template_name(const std::string& what) {
        const Token& t = next();
        if (t.kind != Tok::String) fail(t.line, what + " needs a quoted template name");
        return t.value;
    }

    // emplace leaves an existing entry untouched, so it->second is the line of the first
    // definition. Defines and blocks use separate maps: a {{define}} and a {{block}} of the same
    // name can stand in one file.
    void check_unique(std::map<std::string, int>& seen, const std::string& name, int line, const char* what) {
        auto [it, fresh] = seen.emplace(name, line);
        if (!fresh) {
            fail(line, std::string(what) + " \"" + name + "\" is already defined in this file at line " +
                           std::to_string(it->second));
        }
    }

    // Parses a body up to its {{end}} as a template of its own.
    std::unique_ptr<Tree> parse_body(const std::string& name, int line, const char* what) {
        // The body gets a fresh scope: it sees $ but none of the variables around it, and a
        // {{break}} in a {{block}} can't refer to a {{range}} outside that block. The frame size
        // must be copied to the tree before restore() brings back the outer one.
        TreeState saved = save();
        begin_tree();
        auto tree = std::make_unique<Tree>();
        tree->name = name;
        tree->file = file_;
        tree->end_line = toks_.back().line;
        Stop s = parse_list(tree->root, false);
        if (s == Stop::Eof) fail(line, std::string(what) + " has no matching {{end}}");
        if (s != Stop::End) fail(stop_line_, "unexpected {{else}} in " + std::string(what));
        tree->frame_size = frame_size_;
        restore(std::move(saved));
        return tree;
    }

    void parse_define(int line) {
        enter(line);
        std::string name = template_name("{{define}}");
        expect_close("{{define}}");
        // Registered before the body is parsed, so the name counts as taken from here on.
        check_unique(defined_, name, line, "template");
        out_.defines.push_back(parse_body(name, line, "{{define}}"));
        leave();
    }

    // Parses the call of a template by name. The name is not checked for existence here, and
    // without an argument n.pipe stays unset.
    Node parse_template(int line) {
        Node n;
        n.kind = NodeKind::Template;
        n.line = line;
        n.text = template_name("{{template}}");
        if (peek().kind != Tok::Close) {
            n.pipe = parse_pipeline(line, Decl::None, Tok::Close, "{{template}}");
        } else {
            next();
        }
        return n;
    }

    // A block is split in two: the returned node is an ordinary template call, and the body goes
    // to out_.blocks under the same name.
    Node parse_block(int line) {
        enter(line);
        Node n;
        n.kind = NodeKind::Template;
        n.line = line;
        n.text = template_name("{{block}}");
        if (peek().kind != Tok::Close) {
            // Parsed before parse_body swaps the scope, so the argument can use variables of the
            // surrounding template although the body can't.
            n.pipe = parse_pipeline(line, Decl::None, Tok::Close, "{{block}}");
        } else {
            next();
        }
        check_unique(blocks_, n.text, line, "block");
        out_.blocks.push_back(parse_body(n.text, line, "{{block}}"));
        leave();
        return n;
    }

    // ---- pipelines -------------------------------------------------------------

    std::unique_ptr<Pipeline> parse_pipeline(int line, Decl decl, Tok end, const std::string& what) {
        auto p = std::make_unique<Pipeline>();
        p->line = line;
        std::vector<std::string> names;
        if (decl != Decl::None && peek().kind == Tok::Var) {
            // A leading variable is a declaration only if := or = follows, perhaps after a second
            // name. Otherwise nothing is consumed and the variable is read as an operand, as in
            // {{$x | f}}.
            Tok after = peek(1).kind;
            if (after == Tok::Declare || after == Tok::Assign) {
                names.emplace_back(next().text);
            } else if (decl == Decl::Two && after == Tok::Comma && peek(2).kind == Tok::Var &&
                       (peek(3).kind == Tok::Declare || peek(3).kind == Tok::Assign)) {
                names.emplace_back(next().text);
                next();
                names.emplace_back(next().text);
            }
            if (!names.empty()) p->assign = next().kind == Tok::Assign;
        } else if (decl == Decl::One && peek().kind == Tok::Var && peek(1).kind == Tok::Comma) {
            fail(peek().line, "too many declarations in " + what);
        }
        while (true) {
            p->cmds.push_back(parse_command(end, p->cmds.size(), what));
            if (peek().kind != Tok::Pipe) break;
            next();
        }
        const Token& close = next();
        if (close.kind != end) fail(close.line, "unexpected " + describe(close) + " in " + what);
        // Names are resolved only after the commands have been parsed. In {{$x := $x}} the right
        // side therefore finds the earlier $x, or fails if there is none. With = the variable must
        // already exist and its slot is reused; with := it gets a new one.
        for (const std::string& name : names) {
            p->decl.push_back(p->assign ? lookup(name, line) : declare(name, line));
        }
        return p;
    }

    // Collects operands up to a pipe or a closing token, which is left for parse_pipeline to
    // check. stage is the position in the pipeline; from 1 on, a value is piped in.
    Command parse_command(Tok end, std::size_t stage, const std::string& what) {
        Command c;
        int line = peek().line;
        while (true) {
            Tok k = peek().kind;
            if (k == Tok::Pipe || k == end || k == Tok::Close || k == Tok::RParen || k == Tok::Eof) break;
            c.args.push_back(parse_operand());
        }
        if (c.args.empty()) {
            const Token& t = peek();
            if (t.kind == end || t.kind == Tok::Pipe) fail(line, "missing value in " + what);
            fail(t.line, "unexpected " + describe(t) + " in " + what);
        }
        // Only a function in first place is called with the remaining operands, so it moves from
        // args to c.func. A function name further back stays an argument of kind Call.
        if (c.args.front().kind == Arg::Kind::Call) {
            c.func = c.args.front().func;
            c.args.erase(c.args.begin());
            // The piped value uses up one of the 32 places: a first command may have 32 written
            // arguments, a later one 31.
            if (c.args.size() + (stage > 0 ? 1 : 0) > limits::kArguments) {
                fail(line, "more than " + std::to_string(limits::kArguments) + " arguments for " + c.func->name);
            }
        } else {
            // Without a function there is nothing to take arguments or a piped value, so such a
            // command must be a single operand in the first stage.
            if (c.args.size() > 1) fail(line, "can't give an argument to a non-function in " + what);
            if (stage > 0) fail(line, "can't pipe into a non-function in " + what);
            const Arg& a = c.args.front();
            if (a.kind == Arg::Kind::Literal && a.literal.is_null()) fail(line, "nil is not a command");
        }
        return c;
    }

    // Parses one operand with the fields attached to it. .A.B becomes Dot with the chain A, B;
    // $x.A becomes the variable's slot with the chain A.
    Arg parse_operand() {
        const Token& t = next();
        Arg a;
        bool chainable = true;
        switch (t.kind) {
        case Tok::Dot:
            a.kind = Arg::Kind::Dot;
            chainable = false;
            break;
        case Tok::Field:
            a.kind = Arg::Kind::Dot;
            a.chain.emplace_back(t.text.substr(1));
            break;
        case Tok::Var:
            a.kind = Arg::Kind::Var;
            a.slot = lookup(t.text, t.line);
            break;
        case Tok::String:
            a.kind = Arg::Kind::Literal;
            a.literal = Value::text(t.value);
            chainable = false;
            break;
        case Tok::Number:
            a.kind = Arg::Kind::Literal;
            a.literal = number(t);
            chainable = false;
            break;
        case Tok::True:
        case Tok::False:
            a.kind = Arg::Kind::Literal;
            a.literal = Value::boolean(t.kind == Tok::True);
            chainable = false;
            break;
        case Tok::Nil:
            // literal keeps its default value, which parse_command recognises with is_null().
            a.kind = Arg::Kind::Literal;
            chainable = false;
            break;
        case Tok::Ident: {
            auto it = funcs_.find(t.text);
            if (it == funcs_.end()) fail(t.line, "function \"" + std::string(t.text) + "\" not defined");
            a.kind = Arg::Kind::Call;
            // Points into the caller's function table, so the table and its entries must stay in
            // place for as long as the parsed trees are used.
            a.func = &it->second;
            chainable = false;
            break;
        }
        case Tok::LParen:
            enter(t.line);
            a.kind = Arg::Kind::Pipe;
            a.pipe = parse_pipeline(t.line, Decl::None, Tok::RParen, "parenthesized pipeline");
            leave();
            break;
        default: fail(t.line, "unexpected " + describe(t) + " in operand");
        }
        // A blank decides whether a field continues the operand: $x.A is one operand, $x .A is
        // two. After a literal, a bare dot or a function name an attached field is an error; the
        // result of a call needs parentheses, as in (f .X).A.
        while (peek().kind == Tok::Field && !peek().space_before) {
            const Token& f = next();
            if (!chainable) fail(f.line, "unexpected " + describe(f) + " after " + describe(t));
            a.chain.emplace_back(f.text.substr(1));
        }
        return a;
    }

    // Converts a Number token, which must not be empty. The sign is taken off first and the
    // magnitude is read as unsigned, so that the lowest 64-bit value can be written. Text that
    // does not convert completely is rejected with the same message as a value that is too large.
    Value number(const Token& t) {
        std::string_view s = t.text;
        bool negative = false;
        if (s.front() == '+' || s.front() == '-') {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        auto bad = [&] { fail(t.line, "number out of range: " + std::string(t.text)); };
        // Has to come before the test for a decimal: the E in 0x1E is a digit, not an exponent.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            std::uint64_t u = 0;
            auto r = std::from_chars(s.data() + 2, s.data() + s.size(), u, 16);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) bad();
            if (u > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0)) bad();
            return Value::integer(negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u));
        }
        // A point or an exponent makes the value a decimal even if it is whole: 1e3 gives decimal
        // 1000, while 1000 gives an integer.
        if (s.find_first_of(".eE") != std::string_view::npos) {
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) bad();
            return Value::decimal(negative ? -d : d);
        }
        std::uint64_t u = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), u);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) bad();
        // The negative side reaches one further. For -9223372036854775808 u is 2^63, which equals
        // INT64_MAX + 1 and passes; 0 - u wraps to 2^63 again, and the cast yields INT64_MIN.
        // Without the minus sign the same digits fail.
        if (u > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0)) bad();
        return Value::integer(negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u));
    }

    std::string file_;
    std::vector<Token> toks_;
    const FuncTable& funcs_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    int stop_line_ = 1;

    // Visible variables with their slots, oldest first; the first entry is $ in slot 0.
    std::vector<std::pair<std::string, int>> vars_;
    int next_slot_ = 1;
    int frame_size_ = 1;
    int range_depth_ = 0;

    // Name and line of the definitions seen so far in this file, for check_unique.
    std::map<std::string, int> defined_;
    std::map<std::string, int> blocks_;
    ParsedFile out_;
};

}  // namespace

// Returns either the parsed file or an error text, with the other part left empty. A lexer error
// ends the work before a Parser exists. source must stay alive during the call because the tokens
// point into it. Only Failure is caught, so other exceptions, such as running out of memory, reach
// the caller.
ParseFileResult parse_file(std::string_view name, std::string_view source, const FuncTable& funcs) {
    LexResult lexed = lex(source, name);
    if (!lexed.error.empty()) return {{}, std::move(lexed.error)};
    try {
        Parser p(name, std::move(lexed.tokens), funcs);
        return {p.run(), {}};
    } catch (const Failure& f) {
        return {{}, f.text};
    }
}

}  // namespace tmpl::detail
