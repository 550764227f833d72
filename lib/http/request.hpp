// One HTTP request as handlers see it: the head parsed, the body still to be read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/body.hpp"
#include "http/headers.hpp"

namespace http {

struct Request {
    std::string method;    // as sent, e.g. "GET"
    std::string target;    // request target as sent: raw path, "?", raw query
    std::string path;      // path, percent-decoded, always beginning with "/"
    std::string raw_path;  // path as sent, still percent-encoded
    std::string query;     // raw query string without the "?"; empty when none
    unsigned version = 11; // 10 for HTTP/1.0, 11 for HTTP/1.1
    Headers headers;
    std::string remote;    // client address, "ip:port"
    BodySource* body = nullptr;  // never null while a handler runs

    std::string_view header(std::string_view name) const { return headers.get(name); }
    // Empties the request for the next one on the same connection, keeping the storage
    // of its texts and fields (and the client's address, which stays the same).
    void reset();
    // The value of the named cookie, if the request carries it.
    std::optional<std::string> cookie(std::string_view name) const;
    // The first value of the query parameter, percent-decoded; nullopt when absent.
    std::optional<std::string> query_value(std::string_view name) const;
};

}  // namespace http
