// Conversion of C++ data to template values: texts, bools, numbers, optionals, sequences,
// maps with text keys and every record that declares its fields with TARVO_RECORD.
//
//   struct BrandInfo { std::string Name; std::string Logo; };
//   TARVO_RECORD(BrandInfo, Name, Logo)
//   tmpl::Value v = tmpl::to_value(std::vector<BrandInfo>{...});   // {{range .}}{{.Name}}{{end}}
//
// A type the engine does not know (a date, say) converts through a function
// `tmpl::Value tarvo_template_value(const T&)` declared in the type's namespace, found
// by argument-dependent lookup; records holding such fields then need nothing more.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "reflect/record.hpp"
#include "templates/value.hpp"

namespace tmpl {

template <class T>
Value to_value(const T& v);

namespace detail {

template <class T>
inline constexpr bool always_false = false;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view> && !std::is_pointer_v<T>;

template <class T>
concept HasHook = requires(const T& v) {
    { tarvo_template_value(v) } -> std::convertible_to<Value>;
};

template <class T>
concept MapLike = requires {
    typename T::key_type;
    typename T::mapped_type;
} && std::is_convertible_v<const typename T::key_type&, std::string_view> && std::ranges::input_range<const T>;

// One schema per record type, built on first use.
template <reflect::Record T>
const std::shared_ptr<const RecordSchema>& schema_of() {
    static const std::shared_ptr<const RecordSchema> schema = [] {
        auto s = std::make_shared<RecordSchema>();
        std::apply([&](auto... f) { (s->names.emplace_back(f.name), ...); }, reflect::fields_of<T>());
        return std::shared_ptr<const RecordSchema>(std::move(s));
    }();
    return schema;
}

}  // namespace detail

template <class T>
Value to_value(const T& v) {
    if constexpr (std::is_same_v<T, Value>) {
        return v;
    } else if constexpr (detail::HasHook<T>) {
        return tarvo_template_value(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        return Value::boolean(v);
    } else if constexpr (std::is_enum_v<T>) {
        return to_value(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (v > static_cast<T>(std::numeric_limits<std::int64_t>::max())) return Value::decimal(static_cast<double>(v));
        }
        return Value::integer(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        return Value::decimal(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t> ||
                         std::is_same_v<T, std::monostate>) {
        return Value();
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return v ? Value::text(v) : Value();
    } else if constexpr (detail::TextLike<T>) {
        return Value::text(std::string_view(v));
    } else if constexpr (detail::is_optional<T>::value) {
        return v ? to_value(*v) : Value();
    } else if constexpr (reflect::Record<T>) {
        constexpr std::size_t n = reflect::field_count<T>();
        Value fields[n];
        std::size_t i = 0;
        reflect::for_each_field(v, [&](std::string_view, const auto& member) { fields[i++] = to_value(member); });
        return Value::record(detail::schema_of<T>(), std::span<Value>(fields, n));
    } else if constexpr (detail::MapLike<T>) {
        std::vector<std::pair<std::string, Value>> entries;
        if constexpr (std::ranges::sized_range<const T>) entries.reserve(std::ranges::size(v));
        for (const auto& [key, value] : v) entries.emplace_back(std::string(std::string_view(key)), to_value(value));
        return Value::map(std::move(entries));
    } else if constexpr (std::ranges::input_range<const T>) {
        std::vector<Value> items;
        if constexpr (std::ranges::sized_range<const T>) items.reserve(std::ranges::size(v));
        for (const auto& e : v) items.push_back(to_value(e));
        return Value::list(std::move(items));
    } else {
        static_assert(detail::always_false<T>,
                      "tmpl::to_value: no conversion for this type (declare its fields with TARVO_RECORD)");
    }
}

}  // namespace tmpl
