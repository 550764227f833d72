// The method check of the JSON endpoints.
#include "web/endpoint.hpp"

#include "web/reply.hpp"

namespace web {

namespace {
constexpr std::string_view kPost = "POST";
}

bool require_post(const http::Request& request, http::Response& response) {
    if (request.method == kPost) return true;
    // On false the response is already complete, so the caller has to return without writing more.
    plain_error(response, 405, kMethodNotAllowed);
    return false;
}

bool require_post_json_first(const http::Request& request, http::Response& response) {
    // Done before the method is looked at, so a handler that goes on after true inherits the
    // header as well.
    set_json_content_type(response);
    if (request.method == kPost) return true;
    outcome(response, false, kMethodNotAllowed, 405);
    return false;
}

}  // namespace web
