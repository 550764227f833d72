// The event-driven decoder behind read: nlohmann's parser produces events, typed
// targets consume them. Nothing is built for values no field wants, and the parser
// stops after the first value.
#include "json/reader.hpp"

#include <istream>
#include <streambuf>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace json::reading {

namespace {

// Folds only A to Z, independent of the locale; every other byte, UTF-8 sequences included, comes
// back unchanged.
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// What the body held where a value of another type was expected.
enum class Found { null, boolean, integer, fraction, text, object, list };

std::string_view found_name(Found f) {
    switch (f) {
        case Found::null: return "null";
        case Found::boolean: return "boolean";
        case Found::integer: return "integer";
        case Found::fraction: return "number with a fraction or exponent";
        case Found::text: return "text";
        case Found::object: return "object";
        case Found::list: return "list";
    }
    return "value";
}

// Takes the parser's events and routes each value to the target its place in the document selects.
// frames_ holds the open objects and lists that a target accepted, innermost last, while skip_
// counts the open levels of an unwanted value, so an event reaches a target only while skip_ is 0.
// A callback that returns false ends the parse, and the reason is then in error.
class Decoder {
public:
    explicit Decoder(Target& root) : root_(root) {}

    std::string error;

    // Targets accept null without storing anything. In a list the element is still created first,
    // so [1,null] read into a vector of int gives 1, 0.
    bool null() {
        return scalar(Found::null, [](Target& t) { return t.null(); });
    }
    bool boolean(bool b) {
        return scalar(Found::boolean, [&](Target& t) { return t.boolean(b); });
    }
    bool number_integer(std::int64_t i) {
        return scalar(Found::integer, [&](Target& t) { return t.integer(i); });
    }
    // The parser reports non-negative integers here and negative ones through number_integer; both
    // count as integer in error texts.
    bool number_unsigned(std::uint64_t u) {
        return scalar(Found::integer, [&](Target& t) { return t.unsigned_integer(u); });
    }
    bool number_float(double d, const std::string&) {
        return scalar(Found::fraction, [&](Target& t) { return t.floating(d); });
    }
    bool string(std::string& s) {
        return scalar(Found::text, [&](Target& t) { return t.string(s); });
    }
    // JSON text never produces this event, but the parser's event interface requires the method.
    bool binary(nlohmann::json::binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        if (skip_ > 0) return true;
        Frame& f = frames_.back();
        f.key = std::move(k);
        // The lookup may destroy the target of the previous member, so next has to be replaced on
        // each key, with nullptr for an unknown one.
        f.next = f.container->member(f.key);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string_view what = ex.what();
        if (std::size_t tag_end = what.find("] "); what.starts_with('[') && tag_end != std::string_view::npos)
            what.remove_prefix(tag_end + 2);
        error.assign(what);
        return false;
    }

private:
    struct Frame {
        std::unique_ptr<Container> container;
        bool is_object = false;
        std::string key;        // objects: the key of the member being read
        // Not owned: the container keeps the target alive until its next member is looked up or
        // the frame is popped.
        Target* next = nullptr;  // objects: that member's target, or nullptr to skip it
        std::size_t count = 0;  // lists: elements begun so far
    };

    bool fail(std::string text) {
        error = std::move(text);
        return false;
    }

    // The target of the value that begins now; nullptr when nobody wants it.
    Target* begin_value() {
        if (frames_.empty()) return &root_;
        Frame& f = frames_.back();
        if (f.is_object) return f.next;
        // Counted before the element is decoded, so path() gets the zero-based index as count - 1.
        ++f.count;
        return f.container->element();
    }

    // Joins the open frames into a place for error texts: key "Products", the first element and
    // its key "PtNo" give Products[0].PtNo.
    std::string path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.is_object) {
                if (!out.empty()) out.push_back('.');
                out += f.key;
            } else {
                out += fmt::format("[{}]", f.count - 1);
            }
        }
        return out;
    }

    bool wrong_type(const Target& t, Found found) {
        std::string where = frames_.empty() ? std::string() : " at \"" + path() + "\"";
        // An integer target turns down an integer only when it does not fit the field's type, so
        // this is a range error, not a type error.
        if (found == Found::integer && t.expected() == "integer")
            return fail(fmt::format("JSON number{} is out of range", where));
        return fail(fmt::format("wrong JSON type{}: expected {}, found {}", where, t.expected(), found_name(found)));
    }

    template <class Apply>
    bool scalar(Found found, Apply&& apply) {
        if (skip_ > 0) return true;
        Target* t = begin_value();
        if (t == nullptr) return true;
        return apply(*t) || wrong_type(*t, found);
    }

    bool open(bool is_object) {
        // Skipped levels count too, so unwanted values cannot nest deeper than wanted ones: with
        // 128 levels open, the next opening fails.
        if (frames_.size() + skip_ >= kNesting) return fail("JSON nested too deeply");
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        Target* t = begin_value();
        if (t == nullptr) {
            // The unwanted object or list is itself the first level. For an unknown key holding
            // {"a":[1]}, skip_ goes 1, 2, 1, 0, and the next key is matched again.
            skip_ = 1;
            return true;
        }
        std::unique_ptr<Container> c = is_object ? t->object() : t->array();
        if (!c) return wrong_type(*t, is_object ? Found::object : Found::list);
        // Growing frames_ may move the frames, but targets are held through pointers, so each
        // outer frame's next stays valid.
        Frame& f = frames_.emplace_back();
        f.container = std::move(c);
        f.is_object = is_object;
        return true;
    }

    bool close() {
        if (skip_ > 0) {
            --skip_;
        } else {
            frames_.pop_back();
        }
        return true;
    }

    Target& root_;
    std::vector<Frame> frames_;
    std::size_t skip_ = 0;  // depth inside a value that no field wants
};

// The body as a stream for the parser, cut off at kBodyBytes.
class BodyStreamBuf final : public std::streambuf {
public:
    explicit BodyStreamBuf(http::BodySource& body) : body_(body) {}
    std::size_t total() const { return total_; }
    const std::string& error() const { return error_; }

protected:
    // Called when the buffer is used up. An error or the limit ends the stream like a normal end
    // of input, so decode must look at error() to tell them apart.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!error_.empty()) return traits_type::eof();
        if (total_ >= kBodyBytes) {
            error_ = "request body too large";
            return traits_type::eof();
        }
        // Asking for no more than what is left of the limit keeps total_ from passing kBodyBytes.
        http::ReadResult r = body_.read(buf_, std::min(sizeof buf_, kBodyBytes - total_));
        if (!r.ok()) {
            error_ = r.error;
            return traits_type::eof();
        }
        if (r.bytes == 0) return traits_type::eof();
        total_ += r.bytes;
        setg(buf_, buf_, buf_ + r.bytes);
        return traits_type::to_int_type(buf_[0]);
    }

private:
    http::BodySource& body_;
    std::size_t total_ = 0;
    std::string error_;
    char buf_[8 * 1024];
};

constexpr std::string_view kEmptyBody = "empty request body";

}  // namespace

// Lengths are compared first, which also keeps the index within json_key. "PtNo" matches "ptno"
// but not "pt_no".
bool key_matches(std::string_view field_key, std::string_view json_key) {
    if (field_key.size() != json_key.size()) return false;
    for (std::size_t i = 0; i < field_key.size(); ++i) {
        if (lower_ascii(field_key[i]) != lower_ascii(json_key[i])) return false;
    }
    return true;
}

std::string decode(http::BodySource& body, Target& root) {
    BodyStreamBuf buf(body);
    std::istream in(&buf);
    Decoder decoder(root);
    // strict = false: the parser stops after the first value and ignores the rest.
    bool ok = nlohmann::json::sax_parse(in, &decoder, nlohmann::json::input_format_t::json, false);
    if (ok) return {};
    // A failed or cut-off read also makes the parser complain about an unexpected end, so the
    // stream's error is reported first as the real cause.
    if (!buf.error().empty()) return buf.error();
    // Only a body without a single byte counts as empty; one of blanks alone gets the parser's
    // message.
    if (buf.total() == 0) return std::string(kEmptyBody);
    return decoder.error.empty() ? std::string("invalid JSON") : decoder.error;
}

// The nesting limit holds here as well, but kBodyBytes is not applied to text already in memory.
std::string decode(std::string_view text, Target& root) {
    if (text.empty()) return std::string(kEmptyBody);
    Decoder decoder(root);
    bool ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &decoder,
                                        nlohmann::json::input_format_t::json, false);
    if (ok) return {};
    return decoder.error.empty() ? std::string("invalid JSON") : decoder.error;
}

}  // namespace json::reading
