// Form input of a request, read once per request: fields looked up by name in a
// URL-encoded body, then the query string, then a multipart body (the first value found
// wins), and the multipart form's files for endpoints that take uploads.
//
//   auto read = web::FormInput::read(request, web::kPictureUploadBudget, web::FormBody::multipart);
//   if (!read.ok()) return web::plain_error(response, 500, read.error);
//   const auto& images = read.input.files("image");
//   std::string tech = read.input.value("tech");
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/multipart.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace web {

// The most a URL-encoded body may hold.
inline constexpr std::size_t kUrlEncodedBodyBytes = 10 * 1024 * 1024;
// Multipart memory budgets: endpoints that read fields only, and the upload endpoints.
inline constexpr std::size_t kFieldsMultipartBudget = 32 * 1024 * 1024;
inline constexpr std::size_t kPictureUploadBudget = 10 * 1024 * 1024;   // single pictures
inline constexpr std::size_t kContentUploadBudget = 32 * 1024 * 1024;   // promotions and news

inline constexpr std::uint64_t kNoBodyLimit = UINT64_MAX;
// The most a login form may hold: two short fields.
inline constexpr std::uint64_t kLoginBodyBytes = 16 * 1024;
// The upload limit of a request when the deployment sets none (UPLOAD_MAX_MB).
inline constexpr std::uint64_t kDefaultUploadBytes = 64ULL * 1024 * 1024;

// Which bodies a read accepts.
enum class FormBody {
    any,        // a URL-encoded or multipart body by its content type; other bodies are left unread
    multipart,  // the body must be a readable multipart form; anything else is an error
};

struct FormInputResult;

class FormInput {
public:
    // Reads the query string and, as body says, the body, at most max_body bytes of it
    // (a body announced or found longer fails with status 413). The result's input is
    // usable even when reading the body failed: it then holds the query's fields.
    static FormInputResult read(const http::Request& request, std::size_t multipart_budget,
                                FormBody body = FormBody::any, std::uint64_t max_body = kNoBodyLimit);

    // The field's first value in the order URL-encoded body, query string, multipart body;
    // the empty text when the field is found nowhere.
    std::string value(std::string_view name) const;
    // The same, telling an absent field from an empty one.
    std::optional<std::string> find(std::string_view name) const;
    // The files of a multipart field, in the order sent (empty when none).
    const std::vector<http::FilePart>& files(std::string_view name) const { return multipart_.files(name); }
    // The multipart form (empty unless the body was one).
    const http::MultipartForm& multipart() const { return multipart_; }

private:
    friend bool values_are_utf8(const FormInput& input);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    Pairs url_encoded_;
    Pairs query_;
    http::MultipartForm multipart_;
};

// True when the text is UTF-8 text without a control character (a byte below 0x20, or 0x7F).
bool is_clean_name(std::string_view text);

// True when every uploaded file's name and every named field is clean (is_clean_name).
// Names made from them become file names and database values: a NUL would cut the one
// and not the other, and bytes that are no text would reach the pages that link them.
bool names_are_clean(const FormInput& input, std::initializer_list<std::string_view> fields = {});

// The plain-text answer (status 400) of an upload endpoint to names that are not clean.
inline constexpr std::string_view kUncleanName = "Names must not hold control characters";

// True when every value of the form (body and query string) is well-formed UTF-8 text.
// Bytes that are no text would reach the database, the pages and the exports as they are.
bool values_are_utf8(const FormInput& input);

// The answer to a form whose values are not all UTF-8 text.
inline constexpr std::string_view kNotUtf8 = "ข้อมูลที่ส่งมามีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ใหม่แล้วส่งอีกครั้ง";

struct FormInputResult {
    FormInput input;
    std::string error;  // why the body could not be read: the reader's error text
    // The answer's status for that: 400 for a body that is no well-formed form (or could not
    // be read), 413 for one longer than allowed or beyond the form reader's limits (parts,
    // values, part headers), 503 when the room for uploads is full, 500 when the server
    // could not store an upload.
    int status = 500;
    // True when the body is longer than the endpoint takes (max_body).
    bool body_limit = false;
    bool ok() const { return error.empty(); }
};

// Refuses a failed read (throws http::Refusal): its status, with a text a person can act on
// for a body beyond the endpoint's limit and for 503 (with Retry-After), and the reader's
// error text otherwise.
[[noreturn]] void refuse_read_failure(http::Response& response, const FormInputResult& read, std::uint64_t max_body);

// Answers a failed read: its status, with a text a person can act on for a body beyond
// the endpoint's limit and for 503, and the reader's error text otherwise.
void answer_read_failure(http::Response& response, const FormInputResult& read, std::uint64_t max_body);

}  // namespace web
