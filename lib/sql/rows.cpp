// Nullable reads of cells and the in-order row reader.
#include "sql/rows.hpp"

namespace sql {
namespace {
// value() returns a reference, so the NULL it gives for a missing column needs an object that
// outlives the call.
const Value kNullValue{};
}

const Value& Row::value(std::size_t column) const {
    return column < cells_.size() ? cells_[column] : kNullValue;
}

std::string Row::text(std::size_t column) const { return to_text(value(column)).value_or(""); }

std::int64_t Row::integer(std::size_t column) const {
    return to_integer(value(column)).value_or(0);
}

double Row::number(std::size_t column) const { return to_number(value(column)).value_or(0.0); }

std::optional<DateTime> Row::datetime(std::size_t column) const {
    return to_datetime(value(column));
}

const Value* RowReader::next() {
    // A read past the end fails the reader for good: no later read sets ok_ back to true. With two
    // cells, the third call returns nullptr, and the typed readers turn that into their empty
    // value.
    if (column_ >= row_.size()) {
        ok_ = false;
        ++column_;
        return nullptr;
    }
    return &row_.value(column_++);
}

std::string RowReader::text() {
    const Value* cell = next();
    if (!cell) return {};
    return to_text(*cell).value_or("");
}

std::string RowReader::plain() {
    const Value* cell = next();
    if (!cell) return {};
    auto text = to_text(*cell);
    // Unlike text(), a cell that yields no text clears ok_, so the caller can skip the row.
    if (!text) ok_ = false;
    return text.value_or("");
}

std::int64_t RowReader::integer() {
    const Value* cell = next();
    // NULL is sorted out before the conversion, so an empty result from to_integer below can only
    // mean a value that is not a number.
    if (!cell || is_null(*cell)) return 0;
    auto number = to_integer(*cell);
    if (!number) ok_ = false;
    return number.value_or(0);
}

double RowReader::number() {
    const Value* cell = next();
    if (!cell || is_null(*cell)) return 0.0;
    auto number = to_number(*cell);
    if (!number) ok_ = false;
    return number.value_or(0.0);
}

std::optional<DateTime> RowReader::datetime() {
    const Value* cell = next();
    if (!cell || is_null(*cell)) return std::nullopt;
    auto point = to_datetime(*cell);
    if (!point) ok_ = false;
    return point;
}

void RowReader::skip() { next(); }

}  // namespace sql
