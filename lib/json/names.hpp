// The JSON key of each field of a record: its field name, or the name given with
// TARVO_JSON_NAMES where the JSON form spells it otherwise.
//
//   struct BulkProductTypeReq { std::vector<ProductTypeEntry> Products; std::string PtNo; };
//   TARVO_RECORD(BulkProductTypeReq, Products, PtNo)
//   TARVO_JSON_NAMES(BulkProductTypeReq, "products", "pt_no")
//
// The names follow the order of the TARVO_RECORD list, one per field. The reader matches
// keys without regard to letter case, so a record whose fields differ from their keys
// only in case ("Status" and "status") needs no names of its own.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "reflect/record.hpp"

#define TARVO_JSON_NAMES(T, ...)                                     \
    [[maybe_unused]] inline constexpr auto tarvo_json_names(const T*) { \
        return std::to_array<std::string_view>({__VA_ARGS__});       \
    }

namespace json {

template <class T>
concept HasNames = requires { tarvo_json_names(static_cast<const T*>(nullptr)); };

// The JSON keys of T's fields, in field order.
template <reflect::Record T>
constexpr auto keys() {
    constexpr std::size_t n = reflect::field_count<T>();
    if constexpr (HasNames<T>) {
        constexpr auto names = tarvo_json_names(static_cast<const T*>(nullptr));
        static_assert(names.size() == n, "TARVO_JSON_NAMES must name every field of the record, in order");
        return names;
    } else {
        constexpr auto fields = reflect::fields_of<T>();
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::array<std::string_view, n>{std::get<I>(fields).name...};
        }(std::make_index_sequence<n>{});
    }
}

// Calls fn(key, field) for each field of obj in field order.
template <class T, class Fn>
    requires reflect::Record<std::remove_const_t<T>>
void for_each_field(T& obj, Fn&& fn) {
    using R = std::remove_const_t<T>;
    constexpr auto keys = json::keys<R>();
    constexpr auto fields = reflect::fields_of<R>();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (fn(keys[I], obj.*(std::get<I>(fields).member)), ...);
    }(std::make_index_sequence<keys.size()>{});
}

}  // namespace json
