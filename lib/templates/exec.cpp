// The executor: walks compiled code, evaluates pipelines and writes escaped values.
// Pipelines hand results around as pointers into the data where they can, so reading
// .Name from a record copies nothing.
#include "templates/exec.hpp"

#include "templates/escape.hpp"
#include "templates/limits.hpp"

namespace tmpl::detail {
namespace {

using ast::Arg;
using ast::Command;
using ast::Pipeline;

// Runs a program by recursion: run handles one instruction, run_list a sequence and run_body a
// nested block, and the Flow they return says whether to go on, leave a loop or stop. Pipelines
// yield a pointer, where nullptr means failure with the error already recorded. The variables of
// the active templates share one vector, in which frame_ marks where the current ones begin; args_
// is a second stack, for function arguments. Limits on steps, depth and output size end a run
// through the same error path.
const Value& null_value() {
    static const Value kNull;
    return kNull;
}

class Executor {
public:
    // out may already hold text, so its length is kept here and the size limit counts what this
    // run adds.
    Executor(const Program& program, std::string& out) : program_(program), out_(out), out_start_(out.size()) {}

    std::string run(const Value& data) {
        // The first instance is the entry, so there must be one, with at least one variable slot:
        // slot 0 takes the data, as it takes the argument in call. dot refers to data itself, not
        // to vars_[0], and so survives a growing vars_.
        const Instance& entry = program_.instances.front();
        tree_ = entry.tree;
        vars_.resize(static_cast<std::size_t>(entry.tree->frame_size));
        vars_[0] = data;
        run_list(entry.code, data);
        return std::move(error_);
    }

private:
    // Break and Continue end each run_list on the way up until range takes them; Fail unwinds the
    // whole run.
    enum class Flow { Next, Break, Continue, Fail };

    Flow fail(int line, const std::string& what) {
        // The first error is kept. The file name comes from tree_, which is why call switches it
        // to the callee's tree.
        if (error_.empty()) error_ = tree_->file + ":" + std::to_string(line) + ": " + what;
        return Flow::Fail;
    }
    const Value* fail_value(int line, const std::string& what) {
        fail(line, what);
        return nullptr;
    }

    bool enter(int line) {
        // Counts nested blocks and template calls together, which bounds how deep run recurses.
        // After a refusal depth_ stays raised, but Fail ends the run anyway.
        if (++depth_ > limits::kCallDepth) {
            fail(line, "templates nested deeper than " + std::to_string(limits::kCallDepth) + " levels");
            return false;
        }
        return true;
    }

    Flow written(int line) {
        // Tested after the write, so the page can pass the limit by that one write before the run
        // stops.
        if (out_.size() - out_start_ > limits::kOutputBytes) [[unlikely]] return too_large(line);
        return Flow::Next;
    }
    [[gnu::noinline]] Flow too_large(int line) {
        return fail(line, "page larger than " + std::to_string(limits::kOutputBytes) + " bytes");
    }

    Flow run_list(const std::vector<Code>& code, const Value& dot) {
        for (const Code& c : code) {
            Flow f = run(c, dot);
            if (f != Flow::Next) return f;
        }
        return Flow::Next;
    }

    Flow run_body(const std::vector<Code>& code, const Value& dot, int line) {
        if (!enter(line)) return Flow::Fail;
        Flow f = run_list(code, dot);
        --depth_;
        return f;
    }

    // The reference is void once vars_ is resized, so don't hold it across a template call.
    Value& var(int slot) { return vars_[frame_ + static_cast<std::size_t>(slot)]; }

    Flow run(const Code& c, const Value& dot) {
        if (++steps_ > limits::kSteps) return fail(c.line, "more than " + std::to_string(limits::kSteps) + " steps");
        switch (c.op) {
        case Op::Text:
            out_ += c.text;
            return written(c.line);
        case Op::Output: {
            Value scratch;
            const Value* v = eval_pipeline(*c.pipe, dot, scratch);
            if (!v) return Flow::Fail;
            write_value(out_, *v, c.escaper, buffers_);
            return written(c.line);
        }
        case Op::Assign: {
            Value scratch;
            const Value* v = eval_pipeline(*c.pipe, dot, scratch);
            if (!v) return Flow::Fail;
            Value result = *v;  // copied first: v may point into the variable assigned
            var(c.pipe->decl.front()) = std::move(result);
            return Flow::Next;
        }
        case Op::If:
        case Op::With: {
            Value scratch;
            const Value* v = eval_pipeline(*c.pipe, dot, scratch);
            if (!v) return Flow::Fail;
            // Without a declaration the value is done with once its truth is known, and dot stays
            // the same, so the copy below is saved.
            if (c.op == Op::If && c.pipe->decl.empty()) return run_body(v->truth() ? c.body : c.alt, dot, c.line);
            // A copy, because the body may assign the variable v points into, or call a template
            // that moves vars_, while With still uses the value as dot.
            Value value = *v;
            if (!c.pipe->decl.empty()) var(c.pipe->decl.front()) = value;
            if (!value.truth()) return run_body(c.alt, dot, c.line);
            return run_body(c.body, c.op == Op::With ? value : dot, c.line);
        }
        case Op::Range: return range(c, dot);
        case Op::Call: return call(c, dot);
        case Op::Break: return Flow::Break;
        case Op::Continue: return Flow::Continue;
        }
        return Flow::Next;
    }

    Flow range(const Code& c, const Value& dot) {
        Value scratch;
        const Value* v = eval_pipeline(*c.pipe, dot, scratch);
        if (!v) return Flow::Fail;
        const Value collection = *v;  // kept alive while its elements serve as dot
        const std::vector<int>& decl = c.pipe->decl;
        // Done after the pipeline, which can still read the old values, and before the loop, so
        // that an empty collection leaves them null for the else branch.
        for (int slot : decl) var(slot) = Value();
        auto iteration = [&](const Value& key, const Value& element) {
            // For the list [a, b], two variables hold 1 and b in the second round, and a single
            // one holds b. They are set anew each round, so an assignment in the body doesn't
            // reach the next.
            if (decl.size() == 1) var(decl[0]) = element;
            if (decl.size() == 2) {
                var(decl[0]) = key;
                var(decl[1]) = element;
            }
            return run_body(c.body, element, c.line);
        };
        std::size_t count = 0;
        switch (collection.kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::List: {
            auto items = collection.as_list();
            count = items.size();
            for (std::size_t i = 0; i < items.size(); ++i) {
                Flow f = iteration(decl.size() == 2 ? Value::integer(static_cast<std::int64_t>(i)) : Value(), items[i]);
                if (f == Flow::Break) break;
                // Next and Continue both go on to the following element.
                if (f == Flow::Fail) return f;
            }
            break;
        }
        case Value::Kind::Map: {
            auto entries = collection.as_map();
            count = entries.size();
            for (const MapEntry& e : entries) {
                Flow f = iteration(decl.size() == 2 ? Value::text(e.key) : Value(), e.value);
                if (f == Flow::Break) break;
                if (f == Flow::Fail) return f;
            }
            break;
        }
        default:
            return fail(c.line, "can't range over a value of kind " + std::string(kind_name(collection.kind())));
        }
        // Goes by the size of the collection, so a Break in the first round doesn't bring on the
        // else branch; null counts as empty. A Break inside that branch is returned and reaches
        // the loop around this one.
        if (count == 0) return run_body(c.alt, dot, c.line);
        return Flow::Next;
    }

    Flow call(const Code& c, const Value& dot) {
        Value arg;
        if (c.pipe) {
            Value scratch;
            // Evaluated in the caller's frame, before frame_ moves, and copied, because the resize
            // below may move the variable v points to. Without a pipeline the callee gets null.
            const Value* v = eval_pipeline(*c.pipe, dot, scratch);
            if (!v) return Flow::Fail;
            arg = *v;
        }
        if (!enter(c.line)) return Flow::Fail;
        const Instance& callee = program_.instances[static_cast<std::size_t>(c.callee)];
        std::size_t saved_frame = frame_;
        const ast::Tree* saved_tree = tree_;
        // The new frame starts where the current one ends. With 3 slots at frame 0 and a callee
        // that needs 2, frame_ becomes 3 and vars_ grows to 5, then is cut back to 3 before the
        // old frame_ returns.
        frame_ = vars_.size();
        vars_.resize(frame_ + static_cast<std::size_t>(callee.tree->frame_size));
        vars_[frame_] = arg;
        tree_ = callee.tree;
        Flow f = run_list(callee.code, arg);
        vars_.resize(frame_);
        frame_ = saved_frame;
        tree_ = saved_tree;
        --depth_;
        // Break and Continue stop at the template's edge and can't end a loop of the caller.
        return f == Flow::Fail ? f : Flow::Next;
    }

    // ---- pipelines -----------------------------------------------------------

    // The result points into the data, a variable, the tree's literals or scratch; it
    // is valid until the next variable is changed or frame pushed.
    const Value* eval_pipeline(const Pipeline& p, const Value& dot, Value& scratch) {
        // Each result is handed to the next command. At least one command is needed: with none,
        // the nullptr returned would read as a failure without an error text.
        const Value* result = nullptr;
        for (const Command& cmd : p.cmds) {
            result = eval_command(cmd, dot, result, scratch, p.line);
            if (!result) return nullptr;
        }
        return result;
    }

    const Value* eval_command(const Command& cmd, const Value& dot, const Value* piped, Value& scratch, int line) {
        if (!cmd.func) return eval_arg(cmd.args.front(), dot, scratch, line);
        const Func& fn = *cmd.func;
        // Branches off before the loop below, which evaluates each argument and would lose the
        // early stop.
        if (fn.builtin == Builtin::And || fn.builtin == Builtin::Or) {
            return and_or(cmd, dot, piped, scratch, line);
        }
        // Nested calls push above base and cut back to their own base before they return. base is
        // an index because a push may move the elements, and for the same reason the span is made
        // after the last push.
        std::size_t base = args_.size();
        for (const Arg& a : cmd.args) {
            Value tmp;
            const Value* v = eval_arg(a, dot, tmp, line);
            if (!v) {
                args_.resize(base);
                return nullptr;
            }
            // A result built in tmp is moved, others are copied. That covers a pointer to a field
            // inside tmp, from a chain on a function result, which would die with tmp.
            args_.push_back(v == &tmp ? std::move(tmp) : *v);
        }
        if (piped) args_.push_back(*piped);
        std::span<const Value> args(args_.data() + base, args_.size() - base);
        FuncResult r = fn.builtin == Builtin::Caller ? fn.caller(args) : call_builtin(fn.builtin, args);
        args_.resize(base);
        if (!r.ok()) return fail_value(line, "error calling " + fn.name + ": " + r.error);
        // The arguments already sit in args_ as copies, so scratch can be overwritten even if
        // piped points to it.
        scratch = std::move(r.value);
        return &scratch;
    }

    // and/or stop at the first argument that decides the result, like the operators.
    const Value* and_or(const Command& cmd, const Value& dot, const Value* piped, Value& scratch, int line) {
        bool is_and = cmd.func->builtin == Builtin::And;
        if (cmd.args.empty() && !piped) return fail_value(line, "error calling " + cmd.func->name + ": wants at least 1 argument, got 0");
        const Value* v = nullptr;
        for (const Arg& a : cmd.args) {
            v = eval_arg(a, dot, scratch, line);
            if (!v) return nullptr;
            // Returns the deciding argument itself, not a bool: "and" stops at the first false
            // one, "or" at the first true one.
            if (v->truth() != is_and) return v;
        }
        return piped ? piped : v;
    }

    const Value* eval_arg(const Arg& a, const Value& dot, Value& scratch, int line) {
        const Value* base = nullptr;
        switch (a.kind) {
        case Arg::Kind::Dot: base = &dot; break;
        case Arg::Kind::Var: base = &var(a.slot); break;
        case Arg::Kind::Literal: base = &a.literal; break;
        case Arg::Kind::Call: {
            // A function name used as an argument is called with no arguments of its own.
            Command call;
            call.func = a.func;
            base = eval_command(call, dot, nullptr, scratch, line);
            break;
        }
        case Arg::Kind::Pipe: base = eval_pipeline(*a.pipe, dot, scratch); break;
        }
        if (!base || a.chain.empty()) return base;
        return walk(base, a.chain, line);
    }

    // Follows the names without copying. A missing record field is an error, while a missing map
    // key gives null, which stays null for the rest: .m.x.y is null when the map m has no x.
    const Value* walk(const Value* v, const std::vector<std::string>& chain, int line) {
        for (const std::string& name : chain) {
            switch (v->kind()) {
            case Value::Kind::Record: {
                const Value* f = v->find(name);
                if (!f) return fail_value(line, "\"" + name + "\" is not a field of the record");
                v = f;
                break;
            }
            case Value::Kind::Map: {
                const Value* f = v->find(name);
                v = f ? f : &null_value();
                break;
            }
            case Value::Kind::Null:
                // Reading on through a missing key gives no value as well.
                break;
            default:
                return fail_value(line, "can't read field \"" + name + "\" of a value of kind " + std::string(kind_name(v->kind())));
            }
        }
        return v;
    }

    const Program& program_;
    std::string& out_;
    std::size_t out_start_;
    std::vector<Value> vars_;
    std::size_t frame_ = 0;
    std::vector<Value> args_;
    Scratch buffers_;
    const ast::Tree* tree_ = nullptr;
    std::size_t steps_ = 0;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

// Each run needs a new Executor, as the counters are never reset.
std::string execute(const Program& program, std::string& out, const Value& data) {
    Executor e(program, out);
    return e.run(data);
}

}  // namespace tmpl::detail
