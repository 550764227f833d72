// What a route of the site runs, built from small wrappers in the route table:
//
//   r.post("/api/bulk_update_model_status",
//          only_staff(guarded("bulk_update_model_status", json<BulkVisibilityReq>(bulk_model_status))));
//
// A Chain is a list of checks (each may answer the request and stop it: the staff session
// is one) and the action that serves the request. The route table binds it to the site's
// App and to the route's method: the checks run first, then the method check, then the
// action. An action refuses a request by throwing http::Refusal; the chain's form says how
// refusals and the method check are answered: plain text, or (json_first) outcome objects.
// Handlers never check sessions, methods or forms themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "http/endpoint.hpp"
#include "json/reader.hpp"
#include "web/call.hpp"
#include "web/input.hpp"

namespace web {

using Action = std::function<void(const Call&)>;
// Looks at a request before its action; false when it has answered the request itself.
using Check = std::function<bool(const Call&)>;

// How refusals and the wrong method are answered.
enum class Form {
    plain_text,  // a plain-text error: the status, the text and a newline
    json_first,  // Content-Type application/json before anything else, refusals as outcome objects
};

struct Chain {
    std::vector<Check> checks;
    Action action;
    Form form = Form::plain_text;

    Chain() = default;
    // An action alone: fn(const Call&).
    template <class F>
        requires std::is_invocable_v<F&, const Call&> && (!std::is_same_v<std::decay_t<F>, Chain>)
    Chain(F&& fn) : action(std::forward<F>(fn)) {}  // NOLINT: implicit on purpose
};

// The body read as JSON into a Body record (json/reader.hpp), then fn(call, body). A body
// that cannot be read is refused: 400 "Invalid request", or as `unreadable` answers it
// (given the reader's error; it answers the request or throws a Refusal).
inline constexpr std::string_view kInvalidRequest = "Invalid request";
using Unreadable = std::function<void(const Call&, std::string_view error)>;
template <class Body, class Fn>
Chain json(Fn fn, Unreadable unreadable = {}) {
    return Chain([fn = std::move(fn), unreadable = std::move(unreadable)](const Call& call) {
        auto body = json::read<Body>(*call.request.body);
        if (!body.ok()) {
            if (!unreadable) throw http::Refusal(400, std::string(kInvalidRequest));
            return unreadable(call, body.error);
        }
        fn(call, static_cast<const Body&>(body.value));
    });
}

// How a form is read: its multipart memory budget, which bodies it takes, and the most
// the body may hold (0: the deployment's upload limit).
struct Reading {
    std::size_t multipart_budget = kFieldsMultipartBudget;
    FormBody body = FormBody::any;
    std::uint64_t max_body = 0;
};
// The form read (web/input.hpp), then fn(call, form). A body that cannot be read is refused
// with the status and text of answer_read_failure (400, 413, or 503 with Retry-After).
Chain form(std::function<void(const Call&, const FormInput&)> fn, Reading reading = {});

// Every refusal and the method check answered as outcome objects, with the content type set
// to application/json before anything else is done.
Chain json_first(Chain chain);

// The failure guard of the bulk visibility endpoints: what the action throws (but a
// refusal) is logged as "🔥 Panic in NAME: …" and answered with the guard's reply appended
// to what was written, status and content type left as they were.
Chain guarded(std::string name, Chain chain);

// Adds a check in front of the chain's own.
Chain checked_first(Check check, Chain chain);

}  // namespace web
