// A small blocking HTTP client for tests: one request per call, or raw bytes on one
// connection for pipelining and malformed input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

struct Reply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string error;  // set when the request could not be made or the reply not read

    // First value of a header (case-insensitive name), empty when absent.
    std::string header(std::string_view name) const;
    std::vector<std::string> headers_named(std::string_view name) const;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class Client {
public:
    explicit Client(std::uint16_t port, std::string host = "127.0.0.1") : port_(port), host_(std::move(host)) {}

    Reply request(std::string_view method, std::string_view target, const HeaderList& headers = {},
                  std::string_view body = {}) const;
    Reply get(std::string_view target, const HeaderList& headers = {}) const {
        return request("GET", target, headers);
    }
    // POST with an explicit content type.
    Reply post(std::string_view target, std::string_view content_type, std::string_view body,
               const HeaderList& headers = {}) const;

    std::uint16_t port() const { return port_; }

private:
    std::uint16_t port_;
    std::string host_;
};

// One TCP connection for raw exchanges.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(std::string_view bytes);
    // Reads until the peer closes or timeout_ms passes without data; returns what came.
    std::string read_all(int timeout_ms = 2000);
    // Reads one complete response (head and Content-Length body).
    Reply read_reply(int timeout_ms = 5000);
    // True when the peer has closed the connection (reads return EOF).
    bool closed_by_peer(int timeout_ms = 2000);

private:
    bool fill(int timeout_ms);
    int fd_ = -1;
    std::string buffer_;
    bool eof_ = false;
};

// Builds a multipart/form-data body. Returns the content type to send with it.
class MultipartBuilder {
public:
    MultipartBuilder& field(std::string_view name, std::string_view value);
    MultipartBuilder& file(std::string_view field, std::string_view filename, std::string_view content,
                           std::string_view type = "application/octet-stream");
    std::string body() const;
    std::string content_type() const;

private:
    std::string boundary_ = "----tarvoTestBoundary7MA4YWxkTrZu0gW";
    std::string parts_;
};

// Percent-encodes a text for a form body or query (application/x-www-form-urlencoded).
std::string form_encode(const HeaderList& fields);

}  // namespace testing_support
