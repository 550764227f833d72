// Page-data providers: each feature registers, under its page names, the function that
// gathers a page's own template data. The dispatcher looks the page name up here and
// knows nothing of the features.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/app.hpp"
#include "templates/value.hpp"

namespace rendering {

// A page's own keys and values, e.g. {"Provinces", list}. Nothing (nullopt) means the
// page renders with the common keys only.
using PageData = std::vector<std::pair<std::string, tmpl::Value>>;
using Provider = std::function<std::optional<PageData>(const core::App& app, std::string_view page)>;

class Providers {
public:
    void add(std::string page, Provider provider) { providers_[std::move(page)] = std::move(provider); }
    const Provider* find(std::string_view page) const {
        auto it = providers_.find(std::string(page));
        return it == providers_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, Provider> providers_;
};

}  // namespace rendering
