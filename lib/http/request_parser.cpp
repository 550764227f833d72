/*
 * Copies the request line and header fields into the caller's Request as Beast parses them, and
 * passes body bytes, chunked or not, through take() into whichever buffer is offered at the
 * moment.
 */
#include "http/request_parser.hpp"

#include <algorithm>
#include <cstring>

#include <boost/beast/http/error.hpp>

namespace http {

namespace bhttp = boost::beast::http;

void RequestParser::on_request_impl(bhttp::verb, string_view method, string_view target, int version,
                                    error_code&) {
    request_.method.assign(method.data(), method.size());
    request_.target.assign(target.data(), target.size());
    request_.version = static_cast<unsigned>(version);
}

void RequestParser::on_field_impl(bhttp::field name, string_view name_string, string_view value, error_code&) {
    if (name == bhttp::field::transfer_encoding) has_transfer_encoding = true;
    if (name == bhttp::field::content_length) has_content_length = true;
    request_.headers.add(std::string_view(name_string.data(), name_string.size()),
                         std::string_view(value.data(), value.size()));
}

std::size_t RequestParser::take(string_view body, error_code& ec) {
    if (!body_data) {
        ec = bhttp::error::need_buffer;
        return 0;
    }
    // With 100 bytes at hand and room for 60, 60 are copied, need_buffer stops the parser, and the
    // returned 60 leaves the other 40 to be presented again. An exact fit sets no error.
    std::size_t n = std::min(body.size(), body_room);
    std::memcpy(body_data, body.data(), n);
    body_data += n;
    body_room -= n;
    if (n < body.size()) ec = bhttp::error::need_buffer;
    return n;
}

}  // namespace http
