// The method check of the JSON endpoints, in its two forms, so a handler opens with
//
//   if (!staff::endpoint_check(app, request, response)) return;
//   if (!web::require_post(request, response)) return;              // plain-text 405
//
// or, in a JSON-first endpoint (every reply of it is JSON, the 405 included):
//
//   if (!staff::endpoint_check(app, request, response)) return;
//   if (!web::require_post_json_first(request, response)) return;
#pragma once

#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace web {

inline constexpr std::string_view kMethodNotAllowed = "Method not allowed";

// True for POST (compared exactly); otherwise answers 405 "Method not allowed" as a
// plain-text error and returns false.
bool require_post(const http::Request& request, http::Response& response);

// Sets Content-Type to application/json first, whatever follows; true for POST, otherwise
// answers 405 with the outcome object {"message":"Method not allowed","success":false}.
bool require_post_json_first(const http::Request& request, http::Response& response);

}  // namespace web
