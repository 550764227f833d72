// Header fields of a request or response: names compared without regard to case,
// order and repeated fields kept.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

bool iequals(std::string_view a, std::string_view b);

class Headers {
public:
    // The first value of the field, or the empty text.
    std::string_view get(std::string_view name) const;
    bool has(std::string_view name) const;
    // Replaces every field of that name with one field.
    void set(std::string_view name, std::string_view value);
    // Adds a field, keeping those of the same name (Set-Cookie).
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace http
