// Reading form fields from the body and the query string.
#include "core/input.hpp"

#include "http/url.hpp"

namespace core {

namespace {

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

    http::StringBodySource no_body("");
    http::BodySource& source = request.body ? *request.body : no_body;
    std::string_view content_type = request.header("Content-Type");
    std::string type = media_type(content_type);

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
    return out;
}

std::optional<std::string> FormInput::find(std::string_view name) const {
    if (const std::string* v = first(url_encoded_, name)) return *v;
    if (const std::string* v = first(query_, name)) return *v;
    return multipart_.value(name);
}

std::string FormInput::value(std::string_view name) const { return find(name).value_or(std::string()); }

}  // namespace core
