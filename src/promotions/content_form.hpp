// The steps that the promotion and news editing endpoints share before their own work:
// the session check, the method, the multipart form, and the uploaded pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/app.hpp"
#include "web/input.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace promotions {

// The most of "PN_NAME" that the news endpoints keep.
inline constexpr std::size_t kNewsTitleBytes = 255;

enum class LogReadFailure { no, yes };

// Checks the session and the method and reads the multipart form. Nothing when the
// request has been answered already (401, 405; 400 or 413 with the reader's error text for
// a body that cannot be read; 400 for a picture whose name holds a control character, or
// for a file that is no picture; an outcome with "success" false for values that are not
// all UTF-8 text).
std::optional<web::FormInput> read_content_form(const web::App& app, const http::Request& request,
                                                 http::Response& response, LogReadFailure log_failure);

// The files of "PN_IMAGES", or of "PN_IMAGES[]" when the first brings none.
const std::vector<http::FilePart>& content_pictures(const web::FormInput& input);

// The news title as stored: one line (text::one_line), its first kNewsTitleBytes bytes,
// cut before a UTF-8 character that would not fit whole.
std::string news_title(std::string_view sent);

// "PN_ID" as a decimal integer (an optional sign, then digits only); anything else,
// including a number out of range, counts as 0.
std::int64_t form_entry_id(std::string_view sent);

// The outcome object of these endpoints: always both keys, status 200.
void content_reply(http::Response& response, bool success, std::string_view message);

}  // namespace promotions
