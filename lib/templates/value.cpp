// Storage of values: reference-counted blocks for texts, lists, maps and records.
#include "templates/value.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <new>

namespace tmpl {

int RecordSchema::index(std::string_view name) const {
    // Field names are short: comparing length and first byte rejects most candidates
    // without a call to memcmp.
    if (name.empty()) return -1;
    // Scans in declaration order and returns the first match. The size comparison comes first, so
    // n[0] is read only when n is as long as the non-empty name.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        if (n.size() == name.size() && n[0] == name[0] && std::memcmp(n.data(), name.data(), name.size()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Common header of each shared block. The count starts at 1 for the Value that stores the new
// pointer. There is no virtual destructor, so a block has to be destroyed through its concrete
// type, which release() picks from kind_.
struct Value::Heap {
    std::atomic<std::uint32_t> refs{1};
};

// Text bytes follow the header in the same allocation.
struct Value::TextHeap : Heap {
    std::size_t size = 0;
    // The bytes begin right after the header and have no terminating zero, so they must be read
    // together with size.
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

struct Value::ListHeap : Heap {
    std::vector<Value> items;
};

struct Value::MapHeap : Heap {
    std::vector<MapEntry> entries;
};

// Field values follow the header in the same allocation: one allocation per record.
struct Value::RecordHeap : Heap {
    std::shared_ptr<const RecordSchema> schema;
    std::size_t count = 0;
    Value* values() {
        // values() points directly behind the header, so the header's size must be a multiple of
        // Value's alignment or the fields would be misaligned.
        static_assert(sizeof(RecordHeap) % alignof(Value) == 0);
        return reinterpret_cast<Value*>(this + 1);
    }
};

// Tells whether the payload is a counted pointer. A text is the one kind that can go either way,
// and inline lengths stop at 14, so they never collide with kHeapText.
bool Value::on_heap() const {
    switch (kind_) {
    case Kind::Text: return inline_size_ == kHeapText;
    case Kind::List:
    case Kind::Map:
    case Kind::Record: return true;
    default: return false;
    }
}

Value::Value(const Value& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    // The bitwise copy duplicated the pointer, so it needs its own reference. Relaxed order is
    // enough because other already holds one, which keeps the count from reaching zero meanwhile.
    if (on_heap()) heap()->refs.fetch_add(1, std::memory_order_relaxed);
}

Value::Value(Value&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    // The reference changes owner without touching the count. Marking the source Null keeps its
    // destructor from releasing the block a second time.
    other.kind_ = Kind::Null;
}

Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        // Takes the new reference before the old one is dropped, so assigning a value that lives
        // inside this value's own list or record still works.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    // Without this check a self-move would release the block and then keep a pointer to it.
    if (this != &other) {
        release();
        std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
        other.kind_ = Kind::Null;
    }
    return *this;
}

// Drops one reference and destroys the block with the last one. kind_ and the pointer stay as they
// were, so the caller must overwrite the value or end its lifetime right after.
void Value::release() noexcept {
    if (!on_heap()) return;
    Heap* h = heap();
    // fetch_sub returns the count before the decrement, so 1 means this was the last owner.
    // Acquire-release order makes the other owners' earlier accesses happen before the
    // destruction.
    if (h->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    switch (kind_) {
    case Kind::Text: {
        auto* t = static_cast<TextHeap*>(h);
        // The block came from raw operator new with extra room behind the header, so the
        // destructor call and the deallocation are separate steps here and for records.
        t->~TextHeap();
        ::operator delete(t);
        break;
    }
    case Kind::List: delete static_cast<ListHeap*>(h); break;
    case Kind::Map: delete static_cast<MapHeap*>(h); break;
    case Kind::Record: {
        auto* r = static_cast<RecordHeap*>(h);
        // Fields go before the header because the loop still reads count from it. Destroying a
        // field may in turn release nested blocks.
        for (std::size_t i = 0; i < r->count; ++i) r->values()[i].~Value();
        r->~RecordHeap();
        ::operator delete(r);
        break;
    }
    default: break;
    }
}

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.store(b);
    return v;
}

Value Value::integer(std::int64_t i) {
    Value v;
    v.kind_ = Kind::Int;
    v.store(i);
    return v;
}

Value Value::decimal(double d) {
    Value v;
    v.kind_ = Kind::Double;
    v.store(d);
    return v;
}

// Up to 14 bytes are stored in the value itself; a 15-byte text gets a block holding header and
// bytes together.
Value Value::text(std::string_view s) {
    Value v;
    v.kind_ = Kind::Text;
    if (s.size() <= kInlineText) {
        v.inline_size_ = static_cast<std::uint8_t>(s.size());
        // An empty view may carry a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!s.empty()) std::memcpy(v.bytes_, s.data(), s.size());
        return v;
    }
    void* raw = ::operator new(sizeof(TextHeap) + s.size());
    auto* t = new (raw) TextHeap;
    t->size = s.size();
    std::memcpy(t->data(), s.data(), s.size());
    v.inline_size_ = kHeapText;
    // Stored as Heap*, the type heap() loads; the accessors cast down from there.
    v.store(static_cast<Heap*>(t));
    return v;
}

Value Value::list(std::vector<Value> items) {
    auto* l = new ListHeap;
    l->items = std::move(items);
    Value v;
    v.kind_ = Kind::List;
    v.store(static_cast<Heap*>(l));
    return v;
}

Value Value::map(std::vector<std::pair<std::string, Value>> entries) {
    // Stable sort keeps equal keys in their given order, so the last of a run is the
    // later one.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto* m = new MapHeap;
    m->entries.reserve(entries.size());
    for (auto& [key, value] : entries) {
        // Equal keys are neighbours after the sort, so comparing with the last entry finds every
        // duplicate. For b=1, a=2, b=3 the sorted order is a=2, b=1, b=3, and 3 overwrites 1.
        // find() depends on the resulting order.
        if (!m->entries.empty() && m->entries.back().key == key) {
            m->entries.back().value = std::move(value);
        } else {
            m->entries.push_back(MapEntry{std::move(key), std::move(value)});
        }
    }
    Value v;
    v.kind_ = Kind::Map;
    v.store(static_cast<Heap*>(m));
    return v;
}

Value Value::record(std::shared_ptr<const RecordSchema> schema, std::span<Value> values) {
    void* raw = ::operator new(sizeof(RecordHeap) + values.size() * sizeof(Value));
    auto* r = new (raw) RecordHeap;
    r->schema = std::move(schema);
    r->count = values.size();
    // The memory behind the header is raw, so each field is move-constructed in place. release()
    // destroys exactly count of them, so count must match what is built here.
    for (std::size_t i = 0; i < values.size(); ++i) new (r->values() + i) Value(std::move(values[i]));
    Value v;
    v.kind_ = Kind::Record;
    v.store(static_cast<Heap*>(r));
    return v;
}

// For an inline text the view points into this Value itself and ends with it, even if copies live
// on. For a longer one it points into the shared block.
std::string_view Value::as_text() const {
    if (inline_size_ != kHeapText) return {bytes_, inline_size_};
    auto* t = static_cast<TextHeap*>(heap());
    return {t->data(), t->size};
}

std::span<const Value> Value::as_list() const { return static_cast<ListHeap*>(heap())->items; }

std::span<const MapEntry> Value::as_map() const { return static_cast<MapHeap*>(heap())->entries; }

const RecordSchema& Value::schema() const { return *static_cast<RecordHeap*>(heap())->schema; }

std::span<const Value> Value::fields() const {
    auto* r = static_cast<RecordHeap*>(heap());
    return {r->values(), r->count};
}

// The pointer leads into the shared block and holds no reference, so it is valid only while some
// Value keeps that block alive. A field that is present but nil gives a non-null pointer to a Null
// value.
const Value* Value::find(std::string_view name) const {
    if (kind_ == Kind::Record) {
        auto* r = static_cast<RecordHeap*>(heap());
        int i = r->schema->index(name);
        return i < 0 ? nullptr : r->values() + i;
    }
    if (kind_ == Kind::Map) {
        const auto& entries = static_cast<MapHeap*>(heap())->entries;
        auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const MapEntry& e, std::string_view k) { return std::string_view(e.key) < k; });
        // lower_bound stops at the first key not less than name: looking up b among a and c lands
        // on c, hence the equality test.
        if (it != entries.end() && it->key == name) return &it->value;
    }
    return nullptr;
}

bool Value::truth() const {
    switch (kind_) {
    case Kind::Null: return false;
    case Kind::Bool: return as_bool();
    case Kind::Int: return as_int() != 0;
    // NaN compares unequal to zero and so counts as true; -0.0 counts as false.
    case Kind::Double: return as_double() != 0.0;
    case Kind::Text:
    case Kind::List:
    case Kind::Map: return size() != 0;
    case Kind::Record: return true;
    }
    return false;
}

std::size_t Value::size() const {
    switch (kind_) {
    case Kind::Text: return inline_size_ != kHeapText ? inline_size_ : static_cast<TextHeap*>(heap())->size;
    case Kind::List: return static_cast<ListHeap*>(heap())->items.size();
    case Kind::Map: return static_cast<MapHeap*>(heap())->entries.size();
    case Kind::Record: return static_cast<RecordHeap*>(heap())->count;
    default: return 0;
    }
}

std::string_view kind_name(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::Null: return "nil";
    case Value::Kind::Bool: return "bool";
    case Value::Kind::Int: return "integer";
    case Value::Kind::Double: return "decimal";
    case Value::Kind::Text: return "text";
    case Value::Kind::List: return "list";
    case Value::Kind::Map: return "map";
    case Value::Kind::Record: return "record";
    }
    return "?";
}

void append_double(std::string& out, double d) {
    // NaN and infinities have no exponent part, so the splitting at 'e' below cannot handle them.
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "+Inf" : "-Inf";
        return;
    }
    // Shortest digits that read back exactly, then laid out by hand: to_chars alone
    // would write 1000000 as 1e+06.
    char buf[64];
    // 1234.5 becomes "1.2345e+03". The shortest form of a double is far below 64 characters, so
    // the result needs no error check.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    std::size_t e = s.find('e');
    std::string_view mantissa = s.substr(0, e);
    std::string_view exp_text = s.substr(e + 1);
    bool exp_negative = exp_text.front() == '-';
    // from_chars does not accept a leading plus, so the sign is removed here and applied
    // afterwards.
    if (exp_text.front() == '-' || exp_text.front() == '+') exp_text.remove_prefix(1);
    int exp = 0;
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
    if (exp_negative) exp = -exp;

    // Very small or large magnitudes keep the exponent, padded to two digits: 1.5e-7 gives
    // "1.5e-07" and 1e21 gives "1e+21".
    if (exp < -4 || exp >= 21) {
        out += mantissa;
        out += exp < 0 ? "e-" : "e+";
        int a = exp < 0 ? -exp : exp;
        if (a < 10) out += '0';
        out += std::to_string(a);
        return;
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }
    // 0.00012 arrives as digits "12" with exponent -4: three zeros after the point, then the
    // digits.
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
        return;
    }
    // Number of digits before the decimal point. 1000000 has digits "1" and int_len 7, so six
    // zeros are added; 1234.5 has "12345" and int_len 4, so the point falls after 1234.
    auto int_len = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
    } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len);
    }
}

// Calls itself for nested values and writes texts without quotes or escaping, so a list of "a b"
// looks the same as a list of "a" and "b".
void append_text(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return;
    case Value::Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Value::Kind::Int: {
        // The longest 64-bit integer takes 20 characters with its sign, so the conversion always
        // fits.
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, v.as_int());
        out.append(buf, res.ptr);
        return;
    }
    case Value::Kind::Double: append_double(out, v.as_double()); return;
    case Value::Kind::Text: out += v.as_text(); return;
    case Value::Kind::List: {
        out += '[';
        bool first = true;
        for (const Value& e : v.as_list()) {
            // The separator depends on position, not on output: a list of 1, nil and 2 is written
            // with two spaces between the numbers.
            if (!first) out += ' ';
            first = false;
            append_text(out, e);
        }
        out += ']';
        return;
    }
    case Value::Kind::Map: {
        out += "map[";
        bool first = true;
        for (const MapEntry& e : v.as_map()) {
            if (!first) out += ' ';
            first = false;
            out += e.key;
            out += ':';
            append_text(out, e.value);
        }
        out += ']';
        return;
    }
    case Value::Kind::Record: {
        out += '{';
        bool first = true;
        // Writes values only, in schema order; the field names do not appear.
        for (const Value& f : v.fields()) {
            if (!first) out += ' ';
            first = false;
            append_text(out, f);
        }
        out += '}';
        return;
    }
    }
}

std::string text_of(const Value& v) {
    std::string s;
    append_text(s, v);
    return s;
}

}  // namespace tmpl
