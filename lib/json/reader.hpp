// Reads the first JSON value of a request body into a typed record, the way every JSON
// endpoint reads its input: keys matched without regard to letter case (ASCII), unknown
// keys ignored, missing keys and null leave the field as it was (empty, 0, empty list),
// a value of the wrong JSON type fails the whole read. Whatever follows the first value
// is not read.
//
// Field types: std::string, integers (an integer JSON number in range; 1.0 and 1e2 are
// not integers), bool, double, std::vector of any of these or of records, and records
// with a TARVO_RECORD list (JSON keys as in json_names.hpp).
//
//   struct VisibilityEntry { std::string Brand, Fml, Tech, Serie; };
//   TARVO_RECORD(VisibilityEntry, Brand, Fml, Tech, Serie)
//   auto req = json::read<BulkVisibilityReq>(*request.body);
//   if (!req.ok()) ... req.error ...
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/names.hpp"
#include "http/body.hpp"

namespace json {

// The most a JSON body may hold; the bulk lists of the back office stay far below it.
inline constexpr std::size_t kBodyBytes = 2 * 1024 * 1024;
// How deep objects and lists may nest, counting the outermost value.
inline constexpr std::size_t kNesting = 128;

template <class T>
struct ReadResult {
    T value{};
    std::string error;  // why the body could not be read; empty on success
    bool ok() const { return error.empty(); }
};

namespace reading {

class Container;

// A place one JSON value is decoded into. Each event returns false when the value has
// the wrong JSON type for it.
class Target {
public:
    virtual ~Target() = default;
    // How the expected JSON type is named in error texts.
    virtual std::string_view expected() const = 0;
    virtual bool null() { return true; }
    virtual bool boolean(bool) { return false; }
    virtual bool integer(std::int64_t) { return false; }
    virtual bool unsigned_integer(std::uint64_t) { return false; }
    virtual bool floating(double) { return false; }
    virtual bool string(std::string&) { return false; }
    virtual std::unique_ptr<Container> object() { return nullptr; }
    virtual std::unique_ptr<Container> array() { return nullptr; }
};

// An open object or list: hands out the target of each member or element.
class Container {
public:
    virtual ~Container() = default;
    // The target of the member with this key; nullptr when the record has no such field.
    virtual Target* member(std::string_view) { return nullptr; }
    // The target of the next element of a list.
    virtual Target* element() { return nullptr; }
};

bool key_matches(std::string_view field_key, std::string_view json_key);

// Runs the parser over the input, feeding root. Returns the error text, empty on success.
std::string decode(http::BodySource& body, Target& root);
std::string decode(std::string_view text, Target& root);

template <class T>
class ValueTarget;

template <class T>
std::unique_ptr<Target> make_target(T& value) {
    return std::make_unique<ValueTarget<T>>(value);
}

template <>
class ValueTarget<std::string> final : public Target {
public:
    explicit ValueTarget(std::string& v) : v_(v) {}
    std::string_view expected() const override { return "text"; }
    bool string(std::string& s) override {
        v_ = std::move(s);
        return true;
    }

private:
    std::string& v_;
};

template <>
class ValueTarget<bool> final : public Target {
public:
    explicit ValueTarget(bool& v) : v_(v) {}
    std::string_view expected() const override { return "boolean"; }
    bool boolean(bool b) override {
        v_ = b;
        return true;
    }

private:
    bool& v_;
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
class ValueTarget<T> final : public Target {
public:
    explicit ValueTarget(T& v) : v_(v) {}
    std::string_view expected() const override { return "integer"; }
    bool integer(std::int64_t i) override {
        if (!std::in_range<T>(i)) return false;
        v_ = static_cast<T>(i);
        return true;
    }
    bool unsigned_integer(std::uint64_t u) override {
        if (!std::in_range<T>(u)) return false;
        v_ = static_cast<T>(u);
        return true;
    }

private:
    T& v_;
};

template <std::floating_point T>
class ValueTarget<T> final : public Target {
public:
    explicit ValueTarget(T& v) : v_(v) {}
    std::string_view expected() const override { return "number"; }
    bool integer(std::int64_t i) override { return set(static_cast<double>(i)); }
    bool unsigned_integer(std::uint64_t u) override { return set(static_cast<double>(u)); }
    bool floating(double d) override { return set(d); }

private:
    bool set(double d) {
        v_ = static_cast<T>(d);
        return true;
    }
    T& v_;
};

template <class E>
class ListContainer final : public Container {
public:
    explicit ListContainer(std::vector<E>& v) : v_(v) {}
    Target* element() override {
        // The element before is complete by now, so growing the vector is safe.
        v_.emplace_back();
        current_ = make_target(v_.back());
        return current_.get();
    }

private:
    std::vector<E>& v_;
    std::unique_ptr<Target> current_;
};

template <class E>
class ValueTarget<std::vector<E>> final : public Target {
public:
    explicit ValueTarget(std::vector<E>& v) : v_(v) {}
    std::string_view expected() const override { return "list"; }
    std::unique_ptr<Container> array() override {
        v_.clear();  // a repeated key replaces the list
        return std::make_unique<ListContainer<E>>(v_);
    }

private:
    std::vector<E>& v_;
};

template <reflect::Record R>
class RecordContainer final : public Container {
public:
    explicit RecordContainer(R& r) : r_(r) {}
    Target* member(std::string_view key) override {
        current_.reset();
        constexpr auto keys = json::keys<R>();
        constexpr auto fields = reflect::fields_of<R>();
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((key_matches(keys[I], key) ? (current_ = make_target(r_.*(std::get<I>(fields).member)), true)
                                              : false) ||
                   ...);
        }(std::make_index_sequence<keys.size()>{});
        return current_.get();
    }

private:
    R& r_;
    std::unique_ptr<Target> current_;
};

template <reflect::Record R>
class ValueTarget<R> final : public Target {
public:
    explicit ValueTarget(R& r) : r_(r) {}
    std::string_view expected() const override { return "object"; }
    std::unique_ptr<Container> object() override { return std::make_unique<RecordContainer<R>>(r_); }

private:
    R& r_;
};

}  // namespace reading

// Reads the first JSON value of the body (at most kBodyBytes are read) into a T.
template <class T>
ReadResult<T> read(http::BodySource& body) {
    ReadResult<T> out;
    reading::ValueTarget<T> root(out.value);
    out.error = reading::decode(body, root);
    return out;
}

// The same for a text already in memory.
template <class T>
ReadResult<T> read(std::string_view text) {
    ReadResult<T> out;
    reading::ValueTarget<T> root(out.value);
    out.error = reading::decode(text, root);
    return out;
}

}  // namespace json
