// Reading a provider's page data in tests: keys, lists and record fields as plain texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rendering/page.hpp"
#include "templates/value.hpp"

namespace page_data_view {

inline std::vector<std::string> keys(const rendering::PageData& data) {
    std::vector<std::string> out;
    for (const auto& [key, value] : data) out.push_back(key);
    return out;
}

// The value of a key; fails the test (and gives nil) when the key is missing.
inline const tmpl::Value& at(const rendering::PageData& data, std::string_view key) {
    static const tmpl::Value nil;
    for (const auto& [k, value] : data) {
        if (k == key) return value;
    }
    ADD_FAILURE() << "no key " << key;
    return nil;
}

// A field of a record or a key of a map, as text ("" when missing).
inline std::string field(const tmpl::Value& record, std::string_view name) {
    const tmpl::Value* v = record.find(name);
    return v ? tmpl::text_of(*v) : std::string();
}

// The given field of every element of a list.
inline std::vector<std::string> column(const tmpl::Value& list, std::string_view name) {
    std::vector<std::string> out;
    if (list.kind() != tmpl::Value::Kind::List) {
        ADD_FAILURE() << "not a list";
        return out;
    }
    for (const tmpl::Value& item : list.as_list()) out.push_back(field(item, name));
    return out;
}

// Family groups as "FamilyName|BrandName|TotalCount|BrandLogo: tech tech ..." lines.
inline std::vector<std::string> family_groups(const tmpl::Value& list) {
    std::vector<std::string> out;
    if (list.kind() != tmpl::Value::Kind::List) {
        ADD_FAILURE() << "not a list";
        return out;
    }
    for (const tmpl::Value& group : list.as_list()) {
        std::string line = field(group, "FamilyName") + "|" + field(group, "BrandName") + "|" +
                           field(group, "TotalCount") + "|" + field(group, "BrandLogo") + ":";
        const tmpl::Value* models = group.find("Motorcycles");
        if (models && models->kind() == tmpl::Value::Kind::List) {
            for (const tmpl::Value& m : models->as_list()) line += " " + field(m, "ProductTechName");
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace page_data_view
