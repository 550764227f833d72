// The wrappers of the route table.
#include "web/chain.hpp"

#include "web/guard.hpp"
#include "web/reply.hpp"

namespace web {

// The form is read at request time, inside the action, so the checks and the method check of the
// chain have already passed before a byte of the body is taken.
Chain form(std::function<void(const Call&, const FormInput&)> fn, Reading reading) {
    return Chain([fn = std::move(fn), reading](const Call& call) {
        const std::uint64_t most = reading.max_body ? reading.max_body : call.app.upload_limit;
        auto read = FormInput::read(call.request, reading.multipart_budget, reading.body, most);
        // This call never returns, so fn runs only with a form that was read.
        if (!read.ok()) refuse_read_failure(call.response, read, most);
        fn(call, read.input);
    });
}

Chain json_first(Chain chain) {
    chain.form = Form::json_first;
    // Runs ahead of the checks already in the chain; a check wrapped around the result later runs
    // earlier still.
    return checked_first([](const Call& call) {
        set_json_content_type(call.response);
        return true;
    }, std::move(chain));
}

Chain guarded(std::string name, Chain chain) {
    // The old action moves into the closure before the new one replaces it. Checks stay outside
    // the try block.
    chain.action = [name = std::move(name), action = std::move(chain.action)](const Call& call) {
        try {
            action(call);
        } catch (const http::Refusal&) {
            // A refusal passes through unchanged, so the chain's form still decides how it is
            // answered.
            throw;
        } catch (...) {
            answer_panic(name, std::current_exception(), call.response);
        }
    };
    return chain;
}

Chain checked_first(Check check, Chain chain) {
    chain.checks.insert(chain.checks.begin(), std::move(check));
    return chain;
}

}  // namespace web
