// The rows of a query, fetched completely, with nullable reads and a reader for the
// reading loops that skip rows which cannot be read.
#pragma once

#include "sql/error.hpp"
#include "sql/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sql {

class Row {
public:
    Row() = default;
    explicit Row(std::vector<Value> cells) : cells_(std::move(cells)) {}

    std::size_t size() const { return cells_.size(); }
    // A column past the end reads as NULL.
    const Value& value(std::size_t column) const;
    bool is_null(std::size_t column) const { return sql::is_null(value(column)); }

    // Nullable reads: NULL gives "", 0, 0.0 or nullopt; so does a value that cannot be
    // converted. Use RowReader where such a value must make the row unreadable.
    std::string text(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    double number(std::size_t column) const;
    std::optional<DateTime> datetime(std::size_t column) const;

    const std::vector<Value>& cells() const { return cells_; }

private:
    std::vector<Value> cells_;
};

class Rows {
public:
    Rows() = default;
    Rows(std::vector<std::string> columns, std::vector<Row> rows,
         std::optional<Error> interruption = std::nullopt)
        : columns_(std::move(columns)), rows_(std::move(rows)), interruption_(std::move(interruption)) {}

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& operator[](std::size_t index) const { return rows_[index]; }
    std::vector<Row>::const_iterator begin() const { return rows_.begin(); }
    std::vector<Row>::const_iterator end() const { return rows_.end(); }

    // Set when stepping through the rows failed part way: the rows read before the failure
    // are kept and the query still counts as successful; this holds the text for a log line.
    const std::optional<Error>& interruption() const { return interruption_; }

private:
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::optional<Error> interruption_;
};

// Reads the columns of one row in order, the way the reading loops do:
//
//   for (const sql::Row& row : rows.value()) {
//       sql::RowReader r(row);
//       Branch b{r.plain(), r.plain(), r.text()};
//       if (!r.ok()) continue;   // a NULL plain column: the row is skipped
//       ...
//   }
//
// text(), integer(), number() and datetime() are nullable reads (NULL gives "", 0, 0.0,
// nullopt); plain() reads a text that must not be NULL. A NULL in a plain column, a value
// that cannot be converted, or a read past the last column makes the row unreadable.
class RowReader {
public:
    explicit RowReader(const Row& row) : row_(row) {}

    std::string text();
    std::string plain();
    std::int64_t integer();
    double number();
    std::optional<DateTime> datetime();
    // Passes over a column the caller does not need.
    void skip();

    bool ok() const { return ok_; }

private:
    const Value* next();

    const Row& row_;
    std::size_t column_ = 0;
    bool ok_ = true;
};

}  // namespace sql
