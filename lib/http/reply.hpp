// The general reply shapes of the server: plain-text errors and redirects.
#pragma once

#include <string_view>

#include "http/request.hpp"
#include "http/response.hpp"

namespace http {

// The standard reason phrase of a status code ("Unauthorized" for 401).
std::string_view reason_phrase(int status);

// Status, "text/plain; charset=utf-8", "X-Content-Type-Options: nosniff", the text and a
// newline as body; replaces any content type or body set before.
void plain_error(Response& response, int status, std::string_view text);

// Status and Location, with a short HTML body that links to the target.
void redirect(const Request& request, Response& response, int status, std::string_view location);

}  // namespace http
