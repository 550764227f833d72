// The reply forms of the JSON endpoints: plain-text errors, outcome objects, the fixed
// formatted outcomes and the picture-upload shapes.
#pragma once

#include <optional>
#include <string_view>

#include "http/response.hpp"

namespace web {

// Status, "text/plain; charset=utf-8", nosniff, the text and a newline; replaces any
// content type and body set before.
void plain_error(http::Response& response, int status, std::string_view text);

// Sets Content-Type to "application/json" (the JSON-first endpoints do it before anything
// else, the others just before their JSON body).
void set_json_content_type(http::Response& response);

// The outcome object: {"message":…,"success":…} and a newline, written by the JSON
// writer, with content type application/json and the given status. Without a message
// the object has the key "success" only.
void outcome(http::Response& response, bool success, std::optional<std::string_view> message = std::nullopt,
             int status = 200);

// The formatted outcomes: fixed texts without a newline, status 200, content type
// application/json. A message takes the place of "%v" escaped as JSON string content,
// so the body is valid JSON whatever it holds.
void formatted_success(http::Response& response);                                  // {"success":true}
void formatted_failure(http::Response& response, std::string_view message);        // {"success":false, "message":"%v"}
void formatted_prepare_failure(http::Response& response, std::string_view error);  // ... "Prepare failed: %v"

// The failure guard's reply {"success":false, "message":"Internal Server Panic"}: added
// to whatever was written before, without touching status or content type.
void formatted_panic(http::Response& response);

// The product picture upload's success, formatted: {"status":"success", "filename":"%s"}
// without a newline, status 200, content type application/json.
void picture_upload_formatted(http::Response& response, std::string_view file_name);

// The promotion picture upload's replies, written by the JSON writer (status 200,
// application/json, newline at the end): {"filename":…,"status":"success"} and
// {"message":…,"status":"error"}.
void picture_upload_success(http::Response& response, std::string_view file_name);
void picture_upload_error(http::Response& response, std::string_view message);

// True when the answer is one of the success forms above: status 200 and one JSON object
// whose "success" is true or whose "status" is "success", nothing after it (a failure
// guard's reply added to it is no success). What a wrapper of an endpoint reads to learn
// that the request did what it asked.
bool reports_success(const http::Response& response);

}  // namespace web
