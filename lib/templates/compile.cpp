// Escaping analysis and code generation, done once per parse so that executing a set
// only evaluates pipelines and writes.
#include "templates/compile.hpp"

#include <algorithm>
#include <optional>

#include "templates/limits.hpp"

namespace tmpl::detail {
namespace {

using ast::Node;
using ast::NodeKind;
using ast::Tree;

// Walks a template's tree in order, carrying the output context along, and turns the nodes into
// Code with an escaper picked for each value written. A node handler takes the context before the
// node, appends its Code to out and returns the context after it. A called template is compiled
// once per starting context and kept as an Instance that calls refer to by index. A problem throws
// Failure, which compile() catches and returns as text.
struct Failure {
    std::string text;
};

std::string keyword(NodeKind k) {
    switch (k) {
    case NodeKind::If: return "{{if}}";
    case NodeKind::With: return "{{with}}";
    default: return "{{range}}";
    }
}

// Contexts at the {{break}} and {{continue}} points of the loop being analysed.
struct Loop {
    std::optional<Context> breaks;
    std::optional<Context> continues;
};

class Compiler {
public:
    explicit Compiler(const TemplateMap& templates) : templates_(templates) {}

    // The entry becomes instance 0, because instance() appends it before walking its calls. It
    // must also finish in the default context, the one it began with.
    Program run(const Tree& entry) {
        instance(&entry, Context{}, entry.end_line);
        const Instance& main = program_.instances.front();
        if (!(main.end == Context{})) {
            fail(entry.file, entry.end_line, "template \"" + entry.name + "\" ends inside " + describe(main.end));
        }
        return std::move(program_);
    }

private:
    [[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
        throw Failure{file + ":" + std::to_string(line) + ": " + what};
    }
    [[noreturn]] void fail(int line, const std::string& what) { fail(tree_->file, line, what); }

    void enter(int line) {
        // Counts branches, loops and calls together, also across templates, so it bounds the
        // recursion of the analysis itself.
        if (++depth_ > limits::kCallDepth) {
            fail(line, "templates nested deeper than " + std::to_string(limits::kCallDepth) + " levels");
        }
    }
    void leave() { --depth_; }

    Context joined(const Context& a, const Context& b, int line, const std::string& what) {
        std::optional<Context> j = join(a, b);
        if (!j) fail(line, what + " end in different contexts: " + describe(a) + " and " + describe(b));
        return *j;
    }

    // Returns the index of the template compiled for this starting context, compiling it on first
    // use. One template called in two contexts gives two instances, as its values may need
    // different escapers.
    int instance(const Tree* tree, Context start, int line) {
        std::pair<const Tree*, std::uint64_t> key{tree, start.key()};
        if (auto it = index_.find(key); it != index_.end()) {
            Instance& known = program_.instances[static_cast<std::size_t>(it->second)];
            if (!known.done) known.assumed = true;  // a recursive call: assume it ends where it starts
            return it->second;
        }
        if (program_.instances.size() >= limits::kInstances) {
            fail(line, "more than " + std::to_string(limits::kInstances) + " template instances");
        }
        int idx = static_cast<int>(program_.instances.size());
        Instance& fresh = program_.instances.emplace_back();
        fresh.tree = tree;
        fresh.start = start;
        // A recursive call reads end before the body is finished, so it must already hold the
        // assumed value. The key goes into index_ before the walk for the same reason: the call
        // has to find this instance.
        fresh.end = start;
        index_.emplace(key, idx);

        const Tree* caller = tree_;
        tree_ = tree;
        std::vector<Code> code;
        Context end = list(tree->root, start, code);
        tree_ = caller;

        // Looked up again by index, because the walk may have appended instances and moved the one
        // that fresh referred to.
        Instance& done = program_.instances[static_cast<std::size_t>(idx)];
        // Code after the recursive call was built as if that call ended in start. If the body ends
        // elsewhere, that code is for the wrong context.
        if (done.assumed && !(end == start)) {
            fail(tree->file, tree->end_line,
                 "template \"" + tree->name + "\" calls itself but ends in " + describe(end) + ", not in " +
                     describe(start) + " where it starts");
        }
        if (end.state == State::HtmlCmt && start.state != State::HtmlCmt) {
            // An unclosed comment would swallow the rest of the page; name its own file.
            fail(tree->file, tree->end_line, "template \"" + tree->name + "\" ends inside an HTML comment");
        }
        done.code = std::move(code);
        done.end = end;
        done.done = true;
        return idx;
    }

    Context list(const std::vector<Node>& nodes, Context c, std::vector<Code>& out) {
        for (const Node& n : nodes) {
            if (c.state == State::Dead) break;  // after break/continue nothing runs
            // A loop body is walked again on each pass, so nested loops multiply: five deep with
            // two passes each visits the innermost nodes 32 times.
            if (++steps_ > limits::kAnalysisSteps) fail(n.line, "templates too complex to analyse");
            c = node(n, c, out);
        }
        return c;
    }

    Context node(const Node& n, Context c, std::vector<Code>& out) {
        switch (n.kind) {
        case NodeKind::Text: return text(n, c, out);
        case NodeKind::Action: return action(n, c, out);
        case NodeKind::If:
        case NodeKind::With: return branch(n, c, out);
        case NodeKind::Range: return range(n, c, out);
        case NodeKind::Template: return call(n, c, out);
        case NodeKind::Break:
        case NodeKind::Continue: return jump(n, c, out);
        }
        return c;
    }

    Context text(const Node& n, Context c, std::vector<Code>& out) {
        std::string page_text;
        ScanResult r = scan(c, n.text, page_text);
        if (!r.error.empty()) {
            auto before = std::string_view(n.text).substr(0, r.error_at);
            fail(n.line + static_cast<int>(std::count(before.begin(), before.end(), '\n')), r.error);
        }
        if (!page_text.empty()) {
            if (!out.empty() && out.back().op == Op::Text) {
                out.back().text += page_text;
            } else {
                Code k;
                k.op = Op::Text;
                k.line = n.line;
                k.text = std::move(page_text);
                out.push_back(std::move(k));
            }
        }
        return r.context;
    }

    Context action(const Node& n, Context c, std::vector<Code>& out) {
        Code k;
        k.line = n.line;
        k.pipe = n.pipe.get();
        if (!n.pipe->decl.empty()) {
            // A declaration or assignment writes nothing.
            k.op = Op::Assign;
            out.push_back(std::move(k));
            return c;
        }
        EscaperChoice e = escaper_for(c);
        if (!e.error.empty()) fail(n.line, e.error);
        k.op = Op::Output;
        k.escaper = e.escaper;
        out.push_back(std::move(k));
        return after_value(c);
    }

    Context branch(const Node& n, Context c, std::vector<Code>& out) {
        enter(n.line);
        Code k;
        k.op = n.kind == NodeKind::If ? Op::If : Op::With;
        k.line = n.line;
        k.pipe = n.pipe.get();
        Context a = list(n.body, c, k.body);
        // Both branches start from c. Without an else the body may be skipped, so its end has to
        // join with c itself.
        Context b = n.alt.empty() ? c : list(n.alt, c, k.alt);
        Context end = joined(a, b, n.line, "the branches of " + keyword(n.kind));
        out.push_back(std::move(k));
        leave();
        return end;
    }

    Context range(const Node& n, Context c, std::vector<Code>& out) {
        enter(n.line);
        Code k;
        k.op = Op::Range;
        k.line = n.line;
        k.pipe = n.pipe.get();
        // Every iteration must start in one context: the one before the loop merged with
        // the one where an iteration ends. Merging only ever makes a context more
        // general, so this settles after a second look at most.
        Context start = c;
        Loop settled;
        for (int pass = 0;; ++pass) {
            // Each pass records its jumps afresh, since those of an earlier pass were reached from
            // a different starting context.
            Loop loop;
            loops_.push_back(&loop);
            std::vector<Code> body;
            Context end = list(n.body, start, body);
            loops_.pop_back();
            if (loop.continues) end = joined(end, *loop.continues, n.line, "the body of {{range}} and its {{continue}}");
            std::optional<Context> next = join(c, end);
            if (!next) {
                fail(n.line, "the body of {{range}} starts in " + describe(c) + " but ends in " + describe(end));
            }
            // Only a pass that began in the merged context is kept; an earlier body has escapers
            // chosen for another start. If pass 0 widens the start, pass 1 walks the body again
            // from there.
            if (*next == start) {
                k.body = std::move(body);
                settled = loop;
                break;
            }
            if (pass >= 2) fail(n.line, "the body of {{range}} does not settle in one context");
            start = *next;
        }
        // start already covers a normal end of the body and its continues, so of the loop's own
        // exits only the breaks are left to merge.
        Context exit = start;
        if (settled.breaks) exit = joined(exit, *settled.breaks, n.line, "{{range}} and its {{break}}");
        if (!n.alt.empty()) {
            // The else branch starts from c, not from the merged start, as no iteration came
            // before it. The loop is off loops_ by now, so a {{break}} here belongs to an outer
            // loop.
            Context other = list(n.alt, c, k.alt);
            exit = joined(exit, other, n.line, "{{range}} and its {{else}}");
        }
        out.push_back(std::move(k));
        leave();
        return exit;
    }

    Context call(const Node& n, Context c, std::vector<Code>& out) {
        auto it = templates_.find(n.text);
        // Raised even when the call sits in a branch that would never run.
        if (it == templates_.end()) fail(n.line, "no such template \"" + n.text + "\"");
        enter(n.line);
        Code k;
        k.op = Op::Call;
        k.line = n.line;
        k.pipe = n.pipe.get();
        k.callee = instance(it->second, c, n.line);
        out.push_back(std::move(k));
        leave();
        return program_.instances[static_cast<std::size_t>(k.callee)].end;
    }

    Context jump(const Node& n, Context c, std::vector<Code>& out) {
        bool is_break = n.kind == NodeKind::Break;
        // The innermost loop is last. loops_ must not be empty, so a jump needs an enclosing
        // range.
        Loop& loop = *loops_.back();
        std::optional<Context>& slot = is_break ? loop.breaks : loop.continues;
        slot = slot ? joined(*slot, c, n.line, is_break ? "the {{break}}s of a loop" : "the {{continue}}s of a loop") : c;
        Code k;
        k.op = is_break ? Op::Break : Op::Continue;
        k.line = n.line;
        out.push_back(std::move(k));
        // Dead makes list() skip the rest of its nodes, so nothing after the jump is analysed or
        // emitted there.
        Context dead;
        dead.state = State::Dead;
        return dead;
    }

    const TemplateMap& templates_;
    Program program_;
    std::map<std::pair<const Tree*, std::uint64_t>, int> index_;
    // Points at locals of range(), each valid only until that pass pops it.
    std::vector<Loop*> loops_;
    // The template being walked, whose file is named in errors; instance() puts the caller back
    // afterwards.
    const Tree* tree_ = nullptr;
    int depth_ = 0;
    std::size_t steps_ = 0;
};

}  // namespace

// On success the error text is empty; on failure the program is. The Code keeps raw pointers to
// the trees' pipelines, so the trees must outlive the program.
CompileResult compile(const Tree& entry, const TemplateMap& templates) {
    try {
        Compiler c(templates);
        return {c.run(entry), {}};
    } catch (const Failure& f) {
        return {{}, f.text};
    }
}

}  // namespace tmpl::detail
