// The JSON writer of every endpoint: compact, map keys in ascending byte order, and
// strings escaped so the text is safe to embed in HTML (<, >, &, U+2028, U+2029 as
// \u escapes); bytes that are not UTF-8 become U+FFFD. Thai and other text stays UTF-8.
//
// Values it writes: nlohmann::json, records with a TARVO_RECORD list (an object whose
// keys are the record's JSON keys, see json_names.hpp, in field order), vectors, maps
// with text keys, optionals (absent: null), texts, numbers and booleans.
#pragma once

#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/names.hpp"

namespace json {

// Appends text as the content of a JSON string (without the quotes).
void append_escaped(std::string& out, std::string_view text);
// The text as the content of a JSON string (without the quotes); what a "%v" inside a
// fixed JSON text is replaced with.
std::string escape(std::string_view text);

enum class End {
    newline,  // the writer's usual form: one newline after the value
    none,     // the bare value, for bodies written in one piece without it
};

namespace writing {

void write_string(std::string& out, std::string_view text);
void write_double(std::string& out, double value);
void write_json(std::string& out, const nlohmann::json& value);

template <class T> struct is_vector : std::false_type {};
template <class T, class A> struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_map : std::false_type {};
template <class V, class C, class A> struct is_map<std::map<std::string, V, C, A>> : std::true_type {};
template <class T> struct is_unordered_map : std::false_type {};
template <class V, class H, class E, class A>
struct is_unordered_map<std::unordered_map<std::string, V, H, E, A>> : std::true_type {};

template <class T> inline constexpr bool unsupported = false;

template <class T>
void write(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        write_json(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    } else if constexpr (std::is_floating_point_v<T>) {
        write_double(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
        out += "null";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        write_string(out, value);
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            write(out, *value);
        } else {
            out += "null";
        }
    } else if constexpr (is_map<T>::value) {
        // std::string's ordering compares bytes as unsigned: ascending byte order.
        out.push_back('{');
        bool first = true;
        for (const auto& [k, v] : value) {
            if (!first) out.push_back(',');
            first = false;
            write_string(out, k);
            out.push_back(':');
            write(out, v);
        }
        out.push_back('}');
    } else if constexpr (is_unordered_map<T>::value) {
        write(out, std::map<std::string, typename T::mapped_type>(value.begin(), value.end()));
    } else if constexpr (is_vector<T>::value) {
        out.push_back('[');
        bool first = true;
        for (const auto& item : value) {
            if (!first) out.push_back(',');
            first = false;
            write(out, item);
        }
        out.push_back(']');
    } else if constexpr (reflect::Record<T>) {
        out.push_back('{');
        bool first = true;
        for_each_field(value, [&](std::string_view key, const auto& field) {
            if (!first) out.push_back(',');
            first = false;
            write_string(out, key);
            out.push_back(':');
            write(out, field);
        });
        out.push_back('}');
    } else {
        static_assert(unsupported<T>, "the JSON writer has no form for this type");
    }
}

}  // namespace writing

// The JSON text of value, with one newline after it unless end says otherwise.
template <class T>
std::string to_json(const T& value, End end = End::newline) {
    std::string out;
    writing::write(out, value);
    if (end == End::newline) out.push_back('\n');
    return out;
}

}  // namespace json
