// A request body, read in pieces by the handler that wants it. Reading may block the
// calling thread (handlers that read bodies run on the worker pool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace http {

struct ReadResult {
    std::size_t bytes = 0;   // bytes placed in the buffer; 0 with no error: the body ended
    std::string error;       // empty unless the body could not be read
    bool ok() const { return error.empty(); }
};

class BodySource {
public:
    virtual ~BodySource() = default;
    // Reads up to size bytes into buf.
    virtual ReadResult read(char* buf, std::size_t size) = 0;
};

// A body held in memory; used for tests and for bodies already read.
class StringBodySource final : public BodySource {
public:
    explicit StringBodySource(std::string data, std::size_t max_piece = SIZE_MAX)
        : data_(std::move(data)), max_piece_(max_piece) {}
    ReadResult read(char* buf, std::size_t size) override;

private:
    std::string data_;
    std::size_t pos_ = 0;
    std::size_t max_piece_;
};

// A body cut off after a number of bytes: reading beyond them fails (and says so by
// exceeded()), so a request cannot send more than its endpoint takes.
class LimitedBody final : public BodySource {
public:
    LimitedBody(BodySource& inner, std::uint64_t limit) : inner_(inner), left_(limit) {}
    ReadResult read(char* buf, std::size_t size) override;
    bool exceeded() const { return exceeded_; }

private:
    BodySource& inner_;
    std::uint64_t left_;
    bool exceeded_ = false;
};

// Reads the whole body into a string. Fails with an error text when the body is longer
// than limit bytes or cannot be read.
struct ReadAllResult {
    std::string data;
    std::string error;
    bool ok() const { return error.empty(); }
};
ReadAllResult read_all(BodySource& body, std::size_t limit);

}  // namespace http
