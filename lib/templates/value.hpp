// The values templates read: nil, bool, integer, decimal, text, list, map and record.
// Lists, maps, records and longer texts live in shared immutable storage, so copying a
// value (or a list of a thousand records) costs one reference count.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmpl {

struct MapEntry;

// Field names of a record, in declaration order. Shared by every record of one type.
struct RecordSchema {
    std::vector<std::string> names;
    // Position of the field, or -1.
    int index(std::string_view name) const;
};

class alignas(8) Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, Double, Text, List, Map, Record };

    Value() noexcept { kind_ = Kind::Null; }
    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() { release(); }

    static Value boolean(bool b);
    static Value integer(std::int64_t i);
    static Value decimal(double d);
    static Value text(std::string_view s);
    static Value list(std::vector<Value> items);
    // Keys are kept in byte order; of two equal keys the later one counts.
    static Value map(std::vector<std::pair<std::string, Value>> entries);
    // values[i] is the field schema->names[i]; the values are moved from.
    static Value record(std::shared_ptr<const RecordSchema> schema, std::span<Value> values);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }

    // The accessors below require the matching kind.
    bool as_bool() const { return load<bool>(); }
    std::int64_t as_int() const { return load<std::int64_t>(); }
    double as_double() const { return load<double>(); }
    std::string_view as_text() const;
    std::span<const Value> as_list() const;
    std::span<const MapEntry> as_map() const;
    const RecordSchema& schema() const;
    std::span<const Value> fields() const;

    // The field of a record or the value of a map key; nullptr when there is none (and
    // for every other kind).
    const Value* find(std::string_view name) const;

    // False for false, 0, 0.0, the empty text, an empty list or map and nil.
    bool truth() const;

    // Bytes of a text, elements of a list or map, fields of a record; 0 otherwise.
    std::size_t size() const;

private:
    struct Heap;
    struct TextHeap;
    struct ListHeap;
    struct MapHeap;
    struct RecordHeap;

    // Texts up to this many bytes are kept inside the value itself.
    static constexpr std::size_t kInlineText = 14;
    static constexpr std::uint8_t kHeapText = 0xFF;

    template <class T>
    T load() const {
        T v;
        std::memcpy(&v, bytes_ + 6, sizeof(T));
        return v;
    }
    template <class T>
    void store(T v) {
        std::memcpy(bytes_ + 6, &v, sizeof(T));
    }
    Heap* heap() const { return load<Heap*>(); }
    bool on_heap() const;
    void release() noexcept;

    Kind kind_;
    std::uint8_t inline_size_ = 0;  // inline text length, or kHeapText
    // Inline text from bytes_[0]; scalars and the heap pointer at bytes_[6] (8-aligned).
    char bytes_[14];
};

static_assert(sizeof(Value) == 16);

struct MapEntry {
    std::string key;
    Value value;
};

// The name templates and error messages use for a kind ("integer", "text", ...).
std::string_view kind_name(Value::Kind kind);

// Appends the text form of v: nil as nothing, decimals in their shortest exact form,
// lists as "[a b]", maps as "map[k:v]", records as "{a b}".
void append_text(std::string& out, const Value& v);
std::string text_of(const Value& v);

// Appends a decimal in its shortest form that reads back exactly, without an exponent
// for magnitudes from 1e-4 up to 1e21.
void append_double(std::string& out, double d);

}  // namespace tmpl
