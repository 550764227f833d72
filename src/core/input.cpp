// Reading form fields from the body and the query string.
#include "core/input.hpp"

#include <algorithm>

#include "http/url.hpp"

namespace core {

namespace {

// Cuts the parameters off, trims and lowers ASCII letters: "Text/Plain ; charset=utf-8" gives
// "text/plain". Without a semicolon, find returns npos and substr keeps the whole text.
std::string media_type(std::string_view content_type) {
    std::string_view type = content_type.substr(0, content_type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string out(type);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The earliest pair wins when a name is repeated. The pointer leads into the vector, and null
// means absent, which differs from a present but empty value.
const std::string* first(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name) {
    for (const auto& [k, v] : pairs) {
        if (k == name) return &v;
    }
    return nullptr;
}

}  // namespace

FormInputResult FormInput::read(const http::Request& request, std::size_t multipart_budget, FormBody body) {
    FormInputResult out;
    FormInput& input = out.input;
    input.query_ = http::parse_query(request.query);

    // Stands in for a request without a body, so the readers below need no null check; it must
    // outlive the reference bound to it.
    http::StringBodySource no_body("");
    http::BodySource& source = request.body ? *request.body : no_body;
    std::string_view content_type = request.header("Content-Type");
    std::string type = media_type(content_type);

    // With FormBody::multipart this branch is skipped whatever the content type, and the body goes
    // to the multipart reader.
    if (body == FormBody::any && type == "application/x-www-form-urlencoded") {
        http::ReadAllResult all = http::read_all(source, kUrlEncodedBodyBytes);
        if (!all.ok()) {
            out.error = all.error;
            return out;
        }
        input.url_encoded_ = http::parse_query(all.data);
        return out;
    }
    if (body == FormBody::multipart || http::is_multipart_form(content_type)) {
        http::MultipartResult form = http::read_multipart(source, content_type, multipart_budget);
        if (!form.ok()) {
            out.error = std::move(form.error);
            return out;
        }
        input.multipart_ = std::move(form.form);
    }
    // A body of another type is left unread, and only the query's fields are available.
    return out;
}

// With a=1 in a url-encoded body and a=2 in the query the answer is 1, but a multipart field
// yields to the query. An empty value still counts as found and hides the later sources.
std::optional<std::string> FormInput::find(std::string_view name) const {
    if (const std::string* v = first(url_encoded_, name)) return *v;
    if (const std::string* v = first(query_, name)) return *v;
    return multipart_.value(name);
}

std::string FormInput::value(std::string_view name) const { return find(name).value_or(std::string()); }

bool is_clean_name(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as below
        // 0x20, so Thai names would be refused without the cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// An absent field reads as empty and passes. The names of all uploaded files are checked as well,
// whichever field they came in.
bool names_are_clean(const FormInput& input, std::initializer_list<std::string_view> fields) {
    for (std::string_view field : fields) {
        if (!is_clean_name(input.value(field))) return false;
    }
    for (const auto& [field, files] : input.multipart().all_files()) {
        for (const http::FilePart& file : files) {
            if (!is_clean_name(file.file_name())) return false;
        }
    }
    return true;
}

}  // namespace core
