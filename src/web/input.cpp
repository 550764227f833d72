// Reading form fields from the body and the query string.
#include "web/input.hpp"

#include "http/endpoint.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "web/reply.hpp"
#include "http/url.hpp"
#include "text/utf8.hpp"

namespace web {

namespace {

std::string media_type(std::string_view content_type) {
    // Without a ';' find gives npos and substr keeps the whole text. "
    // Application/X-WWW-Form-Urlencoded ; charset=utf-8" ends as
    // "application/x-www-form-urlencoded".
    std::string_view type = content_type.substr(0, content_type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    std::string out(type);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The answer to a multipart body the reader could not read: the client's mistakes are
// 400 (malformed) or 413 (too large); only the server's own failures are 5xx.
int multipart_status(http::MultipartError kind, bool body_limit_exceeded) {
    using http::MultipartError;
    // The exceeded limit is asked about first, because a body cut off there is too large whatever
    // kind of error the reader reports for it.
    if (body_limit_exceeded || http::is_too_large(kind)) return 413;
    if (http::is_malformed(kind) || kind == MultipartError::body_unreadable) return 400;
    if (kind == MultipartError::spool_full) return 503;
    return 500;  // a spool file that could not be written
}

// Of duplicate names the first sent wins. The pointer refers into pairs and holds only while that
// vector lives unchanged; null means the name is absent, while an empty value gives a pointer to
// an empty string.
const std::string* first(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view name) {
    for (const auto& [k, v] : pairs) {
        if (k == name) return &v;
    }
    return nullptr;
}

}  // namespace

FormInputResult FormInput::read(const http::Request& request, std::size_t multipart_budget, FormBody body,
                                std::uint64_t max_body) {
    FormInputResult out;
    FormInput& input = out.input;
    // Parsed before any return below, which is what keeps the query's fields available when the
    // body fails.
    input.query_ = http::parse_query(request.query);

    std::string_view content_type = request.header("Content-Type");
    std::string type = media_type(content_type);
    const bool url_encoded = body == FormBody::any && type == "application/x-www-form-urlencoded";
    // With FormBody::multipart this is true whatever the content type, so a body of another type
    // reaches the multipart reader and fails there. With FormBody::any, a JSON body makes both
    // flags false and the read succeeds with the query alone.
    const bool multipart = !url_encoded && (body == FormBody::multipart || http::is_multipart_form(content_type));
    if (!url_encoded && !multipart) return out;

    // A body announced longer than allowed is refused before a byte of it is read.
    std::uint64_t announced = 0;
    std::string_view length = request.header("Content-Length");
    // Only a first check. A missing, non-numeric or overflowing Content-Length makes from_chars
    // fail and the read goes on, with LimitedBody below counting the bytes that really arrive.
    // With max_body 16384, an announced 20000 is refused here.
    if (std::from_chars(length.data(), length.data() + length.size(), announced).ec == std::errc{} &&
        announced > max_body) {
        out.error = "request body too large";
        out.status = 413;
        out.body_limit = true;
        return out;
    }
    // Stands in for a request without a body, so the reader sees an empty one. It is declared
    // before source because source may refer to it.
    http::StringBodySource no_body("");
    http::LimitedBody source(request.body ? *request.body : no_body, max_body);

    if (url_encoded) {
        // Two limits are nested, and which one ran over matters. With max_body at 16 KiB, source
        // trips first and body_limit is set, so the refusal names the endpoint's limit. With 64
        // MiB, form_bytes trips at 10 MiB: still 413, but body_limit stays false and the reader's
        // error text is used.
        http::LimitedBody form_bytes(source, kUrlEncodedBodyBytes);
        http::ReadAllResult all = http::read_all(form_bytes, SIZE_MAX);
        if (!all.ok()) {
            out.error = all.error;
            // Longer than the endpoint takes, or than a URL-encoded form may be: 413 either
            // way; a body that could not be read, 400.
            out.body_limit = source.exceeded();
            out.status = source.exceeded() || form_bytes.exceeded() ? 413 : 400;
            return out;
        }
        input.url_encoded_ = http::parse_query(all.data);
        return out;
    }
    http::MultipartResult form = http::read_multipart(source, content_type, multipart_budget);
    if (!form.ok()) {
        out.status = multipart_status(form.kind, source.exceeded());
        out.body_limit = source.exceeded();
        out.error = std::move(form.error);
        return out;
    }
    input.multipart_ = std::move(form.form);
    return out;
}

void refuse_read_failure(http::Response& response, const FormInputResult& read, std::uint64_t max_body) {
    // Comes before the status is looked at, since 413 also covers the reader's own limits, for
    // which max_body would be the wrong number to show.
    if (read.body_limit) {
        // The shifts drop fractions: 67108864 gives "64 MiB", 16384 gives "16 KiB", and 1572864
        // gives "1 MiB".
        const std::string most = max_body >= (1 << 20) ? fmt::format("{} MiB", max_body >> 20)
                                                        : fmt::format("{} KiB", max_body >> 10);
        throw http::Refusal(413, fmt::format("Request Entity Too Large: at most {} per request", most));
    }
    if (read.status == 503) {
        // Set on the response before the throw, as the Refusal is given only a status and a text.
        response.headers.set("Retry-After", "60");
        throw http::Refusal(503, "The room for uploads is full; please try again in a minute");
    }
    throw http::Refusal(read.status, read.error);
}

void answer_read_failure(http::Response& response, const FormInputResult& read, std::uint64_t max_body) {
    // Turns the refusal back into a direct answer, so both ways of failing share one set of texts.
    try {
        refuse_read_failure(response, read, max_body);
    } catch (const http::Refusal& refused) {
        plain_error(response, refused.status(), refused.message());
    }
}

std::optional<std::string> FormInput::find(std::string_view name) const {
    // One read fills the URL-encoded or the multipart part, not both, so the query string comes
    // second to the one and ahead of the other: "?tech=a" beats a multipart field tech=b. A field
    // found with an empty value also ends the search.
    if (const std::string* v = first(url_encoded_, name)) return *v;
    if (const std::string* v = first(query_, name)) return *v;
    return multipart_.value(name);
}

std::string FormInput::value(std::string_view name) const { return find(name).value_or(std::string()); }

bool is_clean_name(std::string_view text) {
    return text::is_valid_utf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would count as below
        // 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool values_are_utf8(const FormInput& input) {
    auto all_utf8 = [](const FormInput::Pairs& pairs) {
        return std::all_of(pairs.begin(), pairs.end(), [](const auto& pair) {
            return text::is_valid_utf8(pair.first) && text::is_valid_utf8(pair.second);
        });
    };
    // Field names are tested along with their values, in all three sources.
    if (!all_utf8(input.url_encoded_) || !all_utf8(input.query_)) return false;
    for (const auto& [name, values] : input.multipart_.all_values()) {
        if (!text::is_valid_utf8(name)) return false;
        for (const std::string& value : values) {
            if (!text::is_valid_utf8(value)) return false;
        }
    }
    return true;
}

bool names_are_clean(const FormInput& input, std::initializer_list<std::string_view> fields) {
    for (std::string_view field : fields) {
        if (!is_clean_name(input.value(field))) return false;
    }
    // Covers the files of every multipart field, whether or not fields lists it; fields only picks
    // the text values checked above.
    for (const auto& [field, files] : input.multipart().all_files()) {
        for (const http::FilePart& file : files) {
            if (!is_clean_name(file.file_name())) return false;
        }
    }
    return true;
}

}  // namespace web
