// Header fields of a request or response: names compared without regard to case,
// order and repeated fields kept.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

bool iequals(std::string_view a, std::string_view b);

class Headers {
public:
    using Field = std::pair<std::string, std::string>;

    // The first value of the field, or the empty text.
    std::string_view get(std::string_view name) const;
    bool has(std::string_view name) const;
    // Replaces every field of that name with one field.
    void set(std::string_view name, std::string_view value);
    // Adds a field, keeping those of the same name (Set-Cookie).
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    // Removes every field but keeps their storage: a connection reuses one set of
    // fields for all its requests, so copying a request's head allocates nothing.
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }

    std::span<const Field> fields() const { return {fields_.data(), count_}; }

private:
    std::span<Field> live() { return {fields_.data(), count_}; }

    std::vector<Field> fields_;  // the first count_ are the fields; the rest is spare storage
    std::size_t count_ = 0;
};

}  // namespace http
