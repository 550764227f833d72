// Pictures sent to the back office: every uploaded file is decoded before anything is
// written, and a stored picture gets its WebP variants beside it for the pages.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "web/input.hpp"
#include "http/multipart.hpp"
#include "http/response.hpp"

namespace web {

// The answer text (Thai, naming the file) for the form's first uploaded file that does not
// decode as a JPEG, PNG, WebP, GIF or AVIF picture, or is too large a picture to decode
// (that text asks for a smaller copy); nothing when all of them do.
std::optional<std::string> undecodable_picture(const FormInput& form);

// Answers 400 with that text and returns true when some file is no picture.
bool refuse_undecodable_pictures(const FormInput& form, http::Response& response);

// Stores the upload as `target` (as FilePart::copy_to does), then its variants beside it.
// Variants that cannot be made or written are logged and left out: pages then show the
// picture itself.
http::FilePart::CopyResult store_picture(const http::FilePart& part, const std::filesystem::path& target);

}  // namespace web
