// Records in and out of statements by name: a statement's markers take the fields of the
// same name, and a row's columns fill the fields of the same name.
//
//   struct BranchQuery { std::string PR_CODE; };
//   TARVO_RECORD(BranchQuery, PR_CODE)
//   // .sqlserver = "SELECT BR_NAME, BR_TEL FROM TARVODB.dbo.BRANCH WHERE PR_CODE = @PR_CODE"
//   auto rows = pool.query(kBranchesOfProvince, BranchQuery{code});
//
//   struct Branch { std::string BR_NAME; std::string BR_TEL; };
//   TARVO_RECORD(Branch, BR_NAME, BR_TEL)
//   TARVO_SQL_REQUIRED(Branch, "BR_NAME")        // NULL there: the row cannot be read
//   std::vector<Branch> branches = sql::read_all<Branch>(rows.value());
//
// Field types: std::string (NULL reads as ""), integers, double (NULL reads as 0),
// std::optional<sql::DateTime>. A value that cannot be converted to its field's type, or
// NULL in a required column, makes the row unreadable: read_all leaves it out, read gives
// nothing. Columns no field names are not read; fields no column names keep their value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reflect/record.hpp"
#include "sql/rows.hpp"
#include "sql/statement.hpp"
#include "sql/value.hpp"

#define TARVO_SQL_REQUIRED(T, ...)                                            \
    [[maybe_unused]] inline constexpr auto tarvo_sql_required(const T*) {    \
        return std::to_array<std::string_view>({__VA_ARGS__});                \
    }

namespace sql {

namespace record_detail {

template <class T>
concept HasRequired = requires { tarvo_sql_required(static_cast<const T*>(nullptr)); };

template <class T>
bool required(std::string_view name) {
    if constexpr (HasRequired<T>) {
        for (std::string_view r : tarvo_sql_required(static_cast<const T*>(nullptr))) {
            if (r == name) return true;
        }
    }
    return false;
}

template <class F>
Value to_value(const F& field) {
    if constexpr (std::is_same_v<F, std::string>) {
        return field;
    } else if constexpr (std::is_same_v<F, bool>) {
        static_assert(!std::is_same_v<F, bool>, "a statement takes no bool: bind an integer or a text");
    } else if constexpr (std::is_integral_v<F>) {
        return static_cast<std::int64_t>(field);
    } else if constexpr (std::is_floating_point_v<F>) {
        return static_cast<double>(field);
    } else if constexpr (std::is_same_v<F, std::optional<std::string>>) {
        return field ? Value(*field) : Value(null);
    } else if constexpr (std::is_same_v<F, Value>) {
        return field;
    } else {
        static_assert(sizeof(F) == 0, "no statement value for this field type");
    }
}

// Reads one cell into a field; false when it cannot be read.
template <class F>
bool from_cell(const Value& cell, bool is_required, F& field) {
    if constexpr (std::is_same_v<F, std::string>) {
        auto text = to_text(cell);
        if (!text && is_required) return false;
        field = text.value_or("");
        return true;
    } else if constexpr (std::is_integral_v<F> && !std::is_same_v<F, bool>) {
        if (is_null(cell)) {
            field = 0;
            return !is_required;
        }
        auto number = to_integer(cell);
        if (!number) return false;
        field = static_cast<F>(*number);
        return true;
    } else if constexpr (std::is_floating_point_v<F>) {
        if (is_null(cell)) {
            field = 0;
            return !is_required;
        }
        auto number = to_number(cell);
        if (!number) return false;
        field = static_cast<F>(*number);
        return true;
    } else if constexpr (std::is_same_v<F, std::optional<DateTime>>) {
        if (is_null(cell)) {
            field.reset();
            return !is_required;
        }
        field = to_datetime(cell);
        return field.has_value();
    } else {
        // Fields a statement does not fill (computed later) may be of any type.
        return true;
    }
}

}  // namespace record_detail

// The statement's values taken from the record's fields by the names of its markers.
// A marker the record has no field for is a fault of the program: std::logic_error.
template <reflect::Record T>
Params bind(const Statement& statement, const T& record) {
    Params params(statement.markers.size());
    std::vector<bool> found(statement.markers.size(), false);
    reflect::for_each_field(record, [&](std::string_view name, const auto& field) {
        for (std::size_t i = 0; i < statement.markers.size(); ++i) {
            if (statement.markers[i] == name) {
                params[i] = record_detail::to_value(field);
                found[i] = true;
            }
        }
    });
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) {
            throw std::logic_error("statement " + statement.name + " takes @" + statement.markers[i] +
                                   ", which the record it is given has no field for");
        }
    }
    return params;
}

// One row into a record; nothing when the row cannot be read.
template <reflect::Record T>
std::optional<T> read(const Rows& rows, const Row& row, T record = {}) {
    const std::vector<std::string>& columns = rows.columns();
    bool ok = true;
    reflect::for_each_field(record, [&](std::string_view name, auto& field) {
        for (std::size_t c = 0; c < columns.size() && ok; ++c) {
            if (columns[c] == name) ok = record_detail::from_cell(row.value(c), record_detail::required<T>(name), field);
        }
    });
    if (!ok) return std::nullopt;
    return record;
}

// Every readable row into a record, in the rows' order.
template <reflect::Record T>
std::vector<T> read_all(const Rows& rows) {
    std::vector<T> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        if (auto record = read<T>(rows, row)) out.push_back(std::move(*record));
    }
    return out;
}

}  // namespace sql
