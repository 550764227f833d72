// Reads an HTTP request head straight into an http::Request and hands the body to the
// buffers a reader offers: Beast's parser without its field container, so a request's
// fields are copied once, into storage the connection reuses.
#pragma once

#include <utility>  // before Boost: asio's awaitable.hpp needs std::exchange under GCC 12 + C++20

#include <cstddef>
#include <cstdint>

#include <boost/beast/http/basic_parser.hpp>

#include "http/request.hpp"

namespace http {

class RequestParser final : public boost::beast::http::basic_parser<true> {
public:
    // Fills request's method, target, version and headers; the request must outlive the parser.
    explicit RequestParser(Request& request) : request_(request) {}

    // Where the next body bytes go, and how much room is left there. While body_data is
    // null, or the room runs out, parsing stops with error::need_buffer (as with Beast's
    // buffer_body).
    char* body_data = nullptr;
    std::size_t body_room = 0;
    // Framing fields seen in the head, for the checks Beast 1.74 leaves out.
    bool has_transfer_encoding = false;
    bool has_content_length = false;

private:
    using string_view = boost::beast::string_view;
    using error_code = boost::beast::error_code;

    void on_request_impl(boost::beast::http::verb, string_view method, string_view target, int version,
                         error_code&) override;
    void on_response_impl(int, string_view, int, error_code&) override {}
    void on_field_impl(boost::beast::http::field name, string_view name_string, string_view value,
                       error_code&) override;
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(string_view body, error_code& ec) override { return take(body, ec); }
    void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) override {
        return take(body, ec);
    }
    void on_finish_impl(error_code&) override {}

    std::size_t take(string_view body, error_code& ec);

    Request& request_;
};

}  // namespace http
