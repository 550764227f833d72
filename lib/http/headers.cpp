// Header fields: case-insensitive names, order and repeats kept.
#include "http/headers.hpp"

#include <algorithm>

namespace http {

namespace {
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool iequals(std::string_view a, std::string_view b) {
    // Equal lengths are what make indexing b by a's size valid below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    }
    return true;
}

std::string_view Headers::get(std::string_view name) const {
    for (const auto& [n, v] : fields()) {
        if (iequals(n, name)) return v;
    }
    // A field present with an empty value gives the same answer; has() tells the two apart.
    return {};
}

bool Headers::has(std::string_view name) const {
    auto all = fields();
    return std::any_of(all.begin(), all.end(), [&](const Field& f) { return iequals(f.first, name); });
}

void Headers::set(std::string_view name, std::string_view value) {
    // Keep the position of the first field of that name so the written order stays stable.
    auto all = live();
    auto first = std::find_if(all.begin(), all.end(), [&](const Field& f) { return iequals(f.first, name); });
    if (first == all.end()) {
        add(name, value);
        return;
    }
    first->second.assign(value);
    // Starts after the first match, so that one survives. Setting A on the fields A, B, A, C
    // leaves A, B, C.
    auto end = std::remove_if(std::next(first), all.end(), [&](const Field& f) { return iequals(f.first, name); });
    // Only the count shrinks: the strings past it stay in the vector for add() to reuse.
    count_ = static_cast<std::size_t>(end - all.begin());
}

void Headers::add(std::string_view name, std::string_view value) {
    // A spare slot left by clear(), remove() or set() is overwritten in place; the vector grows
    // only when every slot is live.
    if (count_ < fields_.size()) {
        fields_[count_].first.assign(name);
        fields_[count_].second.assign(value);
    } else {
        fields_.emplace_back(std::string(name), std::string(value));
    }
    ++count_;
}

void Headers::remove(std::string_view name) {
    auto all = live();
    // Moves the kept fields forward in their order, so the live ones stay contiguous from index 0.
    auto end = std::remove_if(all.begin(), all.end(), [&](const Field& f) { return iequals(f.first, name); });
    count_ = static_cast<std::size_t>(end - all.begin());
}

}  // namespace http
