// What a route runs, and the one way a handler refuses a request.
//
//   r.post("/api/save", Endpoint{save}.checked_by(session_check));
//
// A request goes through the endpoint's checks in order (a session, say: each may answer
// and stop it), then the method check, then the handler. A handler that cannot serve the
// request as asked throws a Refusal; the endpoint answers it in its refusal form (plain
// text unless the endpoint says otherwise), as it answers a method the route does not
// take. Anything else a handler throws is answered once, by the server: 500 and a plain
// text, the detail in the log.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "http/request.hpp"
#include "http/response.hpp"

namespace http {

using Handler = std::function<void(Request&, Response&)>;
// Looks at a request before its handler; false when it has answered the request itself.
using Check = std::function<bool(Request&, Response&)>;
// Writes a refusal (status and text) in an endpoint's form.
using RefusalForm = std::function<void(Response&, int status, std::string_view message)>;

// The methods a route takes. GET takes HEAD too (the server answers HEAD with GET's head).
enum class Method { any, get, post };

// A request the handler refuses: bad or missing input, a body too large, a thing that does
// not exist. Its status is a client error (4xx) or 503; its message is what the client reads.
class Refusal : public std::runtime_error {
public:
    Refusal(int status, std::string message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }
    std::string_view message() const { return what(); }

private:
    int status_;
};

inline constexpr std::string_view kMethodNotAllowed = "Method not allowed";

// The plain-text form of a refusal: status, text and a newline (http::plain_error).
void plain_refusal(Response& response, int status, std::string_view message);

struct Endpoint {
    Handler handler;
    std::vector<Check> checks;
    RefusalForm refusal = plain_refusal;
    // Answers a request with another method than the route takes; empty: a refusal, 405
    // "Method not allowed".
    Handler other_method;

    Endpoint() = default;
    // A handler alone is an endpoint (any callable of a request and a response).
    template <class F>
        requires std::is_invocable_v<F&, Request&, Response&> && (!std::is_same_v<std::decay_t<F>, Endpoint>)
    Endpoint(F&& f) : handler(std::forward<F>(f)) {}  // NOLINT: implicit on purpose

    // Runs the endpoint for a request: the checks, the method check, the handler, with a
    // Refusal answered in the refusal form (whatever the handler wrote before is replaced).
    void serve(Method method, Request& request, Response& response) const;
};

// True when the request's method is one the route takes.
bool takes(Method method, std::string_view request_method);

}  // namespace http
