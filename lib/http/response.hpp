// A response under construction. Handlers fill status, headers and body; the server
// writes it when the handler returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "http/headers.hpp"

namespace http {

// A file body: either content held in memory (shared with the file cache) or a file
// streamed from disk in pieces.
struct FileBody {
    std::shared_ptr<const std::string> content;  // set for in-memory content
    std::string path;                             // set for streamed files
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

class Response {
public:
    int status = 200;
    Headers headers;
    // Header fields already in wire form ("Name: value\r\n" each), written before
    // `headers`; a field of the same name in `headers` replaces the one here. The static
    // file responder shares them from its cache, so answering a cached file formats only
    // its length and date.
    std::shared_ptr<const std::string> head_fields;
    std::string body;
    // When set, the body is this file region instead of `body`.
    std::shared_ptr<const FileBody> file;
    // Closes the connection after this response.
    bool close = false;

    std::uint64_t body_size() const { return file ? file->length : body.size(); }

    // Empties the response for the next request on the same connection, keeping the
    // storage of its fields and of a small body. A larger body's storage goes: kept on
    // every idle keep-alive connection, catalogue pages added up to a gigabyte, and even
    // home pages to 33 MB per 1,000 connections, which slowed the busy ones.
    static constexpr std::size_t kKeptBodyBytes = 16 * 1024;
    void reset() {
        status = 200;
        headers.clear();
        head_fields.reset();
        if (body.capacity() > kKeptBodyBytes) {
            std::string().swap(body);
        } else {
            body.clear();
        }
        file.reset();
        close = false;
    }
};

}  // namespace http
