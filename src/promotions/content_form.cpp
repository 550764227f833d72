// The shared first steps and reply of the promotion and news editing endpoints.
#include "promotions/content_form.hpp"

#include "staff/auth.hpp"
#include "web/endpoint.hpp"
#include "web/reply.hpp"
#include "web/uploaded_pictures.hpp"
#include "log/log.hpp"
#include "text/text.hpp"
#include "text/utf8.hpp"

#include <charconv>

namespace promotions {

std::optional<web::FormInput> read_content_form(const web::App& app, const http::Request& request,
                                                 http::Response& response, LogReadFailure log_failure) {
    if (!staff::endpoint_check(app, request, response)) return std::nullopt;
    if (!web::require_post(request, response)) return std::nullopt;
    auto read = web::FormInput::read(request, web::kContentUploadBudget, web::FormBody::multipart, app.upload_limit);
    if (!read.ok()) {
        if (log_failure == LogReadFailure::yes) logging::out("❌ Error parsing multipart form: {}", read.error);
        web::answer_read_failure(response, read, app.upload_limit);
        return std::nullopt;
    }
    if (!web::names_are_clean(read.input)) {
        web::plain_error(response, 400, web::kUncleanName);
        return std::nullopt;
    }
    if (!web::values_are_utf8(read.input)) {
        content_reply(response, false, web::kNotUtf8);
        return std::nullopt;
    }
    if (web::refuse_undecodable_pictures(read.input, response)) return std::nullopt;
    return std::move(read.input);
}

const std::vector<http::FilePart>& content_pictures(const web::FormInput& input) {
    const auto& pictures = input.files("PN_IMAGES");
    return pictures.empty() ? input.files("PN_IMAGES[]") : pictures;
}

std::string news_title(std::string_view sent) {
    return std::string(text::utf8_prefix(text::one_line(sent), kNewsTitleBytes));
}

std::int64_t form_entry_id(std::string_view sent) {
    std::string_view digits = sent;
    // from_chars takes a "-" but not a "+"; "+-5" is no number.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) return 0;
    }
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return id;
}

void content_reply(http::Response& response, bool success, std::string_view message) {
    web::outcome(response, success, message);
}

}  // namespace promotions
