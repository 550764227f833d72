// The form of the promotion and news editing endpoints: read and refused as a whole before
// an endpoint's own work, and the form values as the endpoints store them.
//
//   r.post("/api/news/save", only_staff(promotions::content_form(promotions::save_news)));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/multipart.hpp"
#include "web/call.hpp"
#include "web/chain.hpp"
#include "web/input.hpp"

namespace promotions {

// The most of "PN_NAME" that the news endpoints keep.
inline constexpr std::size_t kNewsTitleBytes = 255;

// The multipart form read (web::form: 400, 413 or 503 for a body that cannot be read),
// then refused before fn sees it: 400 for a picture whose name holds a control character
// or for a file that is no picture, an outcome with "success" false for values that are
// not all UTF-8 text.
web::Chain content_form(std::function<void(const web::Call&, const web::FormInput&)> fn);

// The files of "PN_IMAGES", or of "PN_IMAGES[]" when the first brings none.
const std::vector<http::FilePart>& content_pictures(const web::FormInput& input);

// The news title as stored: one line (text::one_line), its first kNewsTitleBytes bytes,
// cut before a UTF-8 character that would not fit whole.
std::string news_title(std::string_view sent);

// "PN_ID" as a decimal integer (an optional sign, then digits only); anything else,
// including a number out of range, counts as 0.
std::int64_t form_entry_id(std::string_view sent);

}  // namespace promotions
