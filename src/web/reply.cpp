// The reply forms shared by the JSON endpoints.
#include "web/reply.hpp"

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "json/writer.hpp"
#include "http/reply.hpp"

namespace web {

namespace {

void json_body(http::Response& response, int status, std::string body) {
    response.status = status;
    // A file or head fields set earlier are dropped along with the old body, so the JSON text is
    // the whole answer. The header is replaced too, whatever content type was there.
    response.file.reset();
    response.head_fields.reset();
    set_json_content_type(response);
    response.body = std::move(body);
}

}  // namespace

void plain_error(http::Response& response, int status, std::string_view text) {
    http::plain_error(response, status, text);
}

void set_json_content_type(http::Response& response) { response.headers.set("Content-Type", "application/json"); }

void outcome(http::Response& response, bool success, std::optional<std::string_view> message, int status) {
    nlohmann::json object = {{"success", success}};
    // Without a message the key is left out rather than sent as null. nlohmann::json keeps its
    // keys sorted, so "message" comes before "success".
    if (message) object["message"] = std::string(*message);
    json_body(response, status, json::to_json(object));
}

void formatted_success(http::Response& response) { json_body(response, 200, R"({"success":true})"); }

void formatted_failure(http::Response& response, std::string_view message) {
    // Built by hand, which keeps "success" first and the space after the comma, unlike the sorted
    // form of outcome. The message is pasted between quotes, so it must go through json::escape.
    // The status is 200 for a failure too.
    json_body(response, 200, R"({"success":false, "message":")" + json::escape(message) + R"("})");
}

void formatted_prepare_failure(http::Response& response, std::string_view error) {
    json_body(response, 200, R"({"success":false, "message":"Prepare failed: )" + json::escape(error) + R"("})");
}

void formatted_panic(http::Response& response) {
    // Bypasses json_body, which would replace the body and reset the status and content type.
    response.body += R"({"success":false, "message":"Internal Server Panic"})";
}

void picture_upload_formatted(http::Response& response, std::string_view file_name) {
    json_body(response, 200, R"({"status":"success", "filename":")" + json::escape(file_name) + R"("})");
}

void picture_upload_success(http::Response& response, std::string_view file_name) {
    // std::map orders its keys, so "filename" is written before "status", the reverse of
    // picture_upload_formatted.
    std::map<std::string, std::string> object{{"status", "success"}, {"filename", std::string(file_name)}};
    json_body(response, 200, json::to_json(object));
}

void picture_upload_error(http::Response& response, std::string_view message) {
    std::map<std::string, std::string> object{{"status", "error"}, {"message", std::string(message)}};
    json_body(response, 200, json::to_json(object));
}

bool reports_success(const http::Response& response) {
    if (response.status != 200 || response.file) return false;
    // With exceptions off, text that is not JSON gives a discarded value, which is no object. A
    // body of {"success":true} followed by the guard's reply is not one JSON text, so it counts as
    // no success even with status 200.
    const nlohmann::json object = nlohmann::json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return false;
    const auto success = object.find("success");
    const auto status = object.find("status");
    // Either reply form will do, but the type must match: the boolean true or the string
    // "success". A "success" holding the text "true" compares unequal.
    return (success != object.end() && *success == true) || (status != object.end() && *status == "success");
}

}  // namespace web
