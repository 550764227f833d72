// Running an endpoint: checks, method, handler, refusals.
#include "http/endpoint.hpp"

#include "http/reply.hpp"

namespace http {

void plain_refusal(Response& response, int status, std::string_view message) { plain_error(response, status, message); }

// The comparison is case-sensitive: "get" is not taken by a GET route.
bool takes(Method method, std::string_view request_method) {
    switch (method) {
        case Method::any: return true;
        case Method::get: return request_method == "GET" || request_method == "HEAD";
        case Method::post: return request_method == "POST";
    }
    return false;
}

void Endpoint::serve(Method method, Request& request, Response& response) const {
    try {
        // Checks come before the method test, so a request that a check stops gets that check's
        // answer, even where its method would have earned a 405.
        for (const Check& check : checks) {
            if (!check(request, response)) return;
        }
        if (!takes(method, request.method)) {
            // Called inside the try, so a Refusal it throws is answered like the handler's own.
            if (other_method) return other_method(request, response);
            throw Refusal(405, std::string(kMethodNotAllowed));
        }
        handler(request, response);
    } catch (const Refusal& refused) {
        response.body.clear();
        response.file.reset();
        refusal(response, refused.status(), refused.message());
    }
}

}  // namespace http
