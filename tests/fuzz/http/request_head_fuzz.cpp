// Fuzzes the request parser against Beast's own request parser (field container and
// string body): the same bytes, fed in the same pieces, must give the same outcome, the
// same head and fields and the same body, whatever room the body is offered in.
// The first byte picks the size of the input pieces, the second the body room.
#include <utility>  // before Boost

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/request_parser.hpp"

namespace {

namespace bhttp = boost::beast::http;
using boost::beast::error_code;

void check(bool condition) {
    if (!condition) std::abort();
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

constexpr std::size_t kHeadLimit = 16 * 1024;
constexpr std::uint64_t kBodyLimit = 1 << 20;

// Feeds input in pieces the way a connection's buffer does: bytes the parser did not take
// stay in front of the next piece. offer() is called when the parser wants body room.
template <class Parser, class Offer>
error_code feed(Parser& parser, std::string_view input, std::size_t piece, Offer offer) {
    parser.header_limit(kHeadLimit);
    parser.body_limit(kBodyLimit);
    parser.eager(true);
    std::string pending;
    std::size_t pos = 0;
    error_code ec;
    while (!parser.is_done()) {
        if (!pending.empty()) {
            ec = {};
            std::size_t n = parser.put(boost::asio::buffer(pending), ec);
            pending.erase(0, n);
            if (ec == bhttp::error::need_buffer) {
                offer();
                continue;
            }
            if (ec && ec != bhttp::error::need_more) return ec;
            if (!ec && n > 0) continue;
        }
        if (pos == input.size()) {  // the peer closed, as a connection's read sees it
            if (!parser.got_some()) return bhttp::error::end_of_stream;
            parser.put_eof(ec);
            return ec;
        }
        std::size_t take = std::min(piece, input.size() - pos);
        pending.append(input.substr(pos, take));
        pos += take;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // Pieces of at least two bytes: Beast 1.74's debug assertion on a final chunk re-read
    // after a one-byte piece is wrong (boostorg/beast#2861, fixed later); with NDEBUG, as
    // the server is built for use, the parse itself goes on correctly.
    std::size_t piece = 2 + data[0] * 4;
    std::size_t room = 1 + data[1] % 64;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    http::Request request;
    http::RequestParser ours(request);
    char buffer[64];
    std::string our_body;
    auto collect = [&] {
        if (ours.body_data) our_body.append(buffer, static_cast<std::size_t>(ours.body_data - buffer));
    };
    error_code our_ec = feed(ours, input, piece, [&] {
        collect();
        ours.body_data = buffer;
        ours.body_room = room;
    });
    collect();

    bhttp::request_parser<bhttp::string_body> beast;
    error_code beast_ec = feed(beast, input, piece, [] { std::abort(); });

    check(our_ec == beast_ec);
    check(ours.is_header_done() == beast.is_header_done());
    check(ours.is_done() == beast.is_done());
    if (!ours.is_header_done()) return 0;
    const auto& message = beast.get();
    check(request.method == std::string_view(message.method_string().data(), message.method_string().size()));
    check(request.target == std::string_view(message.target().data(), message.target().size()));
    check(request.version == message.version());
    // Beast keeps fields of one name together; we keep the order they came in. Within
    // one name the order must agree.
    using Field = std::pair<std::string, std::string>;
    auto by_name = [](std::vector<Field> fields) {
        std::stable_sort(fields.begin(), fields.end(),
                         [](const Field& a, const Field& b) { return lower(a.first) < lower(b.first); });
        return fields;
    };
    std::vector<Field> theirs;
    bool has_transfer_encoding = false, has_content_length = false;
    for (const auto& field : message) {
        theirs.emplace_back(std::string(field.name_string().data(), field.name_string().size()),
                            std::string(field.value().data(), field.value().size()));
        has_transfer_encoding |= field.name() == bhttp::field::transfer_encoding;
        has_content_length |= field.name() == bhttp::field::content_length;
    }
    auto mine = request.headers.fields();
    check(by_name({mine.begin(), mine.end()}) == by_name(theirs));
    check(ours.has_transfer_encoding == has_transfer_encoding);
    check(ours.has_content_length == has_content_length);
    check(ours.chunked() == beast.chunked());
    check(ours.keep_alive() == beast.keep_alive());
    check(our_body == message.body());
    return 0;
}
