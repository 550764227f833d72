// Fuzzes the multipart reader: the first byte picks the piece size the body arrives in,
// the second the memory budget, the first line is the Content-Type. Whatever the pieces,
// the form (or the error) is the same, and every file reads back as large as it claims.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/multipart.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string content(const http::FilePart& part) {
    auto reader = part.open();
    std::string out;
    char buf[512];
    for (;;) {
        http::ReadResult r = reader->read(buf, sizeof buf);
        check(r.ok());
        if (r.bytes == 0) return out;
        out.append(buf, r.bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = data[0] >= 200 ? SIZE_MAX : 1 + data[0] % 17;
    const std::size_t budget = std::size_t{data[1]} * 8;
    std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t nl = rest.find('\n');
    if (nl == std::string::npos) return 0;
    const std::string content_type = rest.substr(0, nl);
    const std::string body = rest.substr(nl + 1);

    http::StringBodySource in_pieces(body, piece);
    http::StringBodySource at_once(body);
    auto a = http::read_multipart(in_pieces, content_type, budget);
    auto b = http::read_multipart(at_once, content_type, budget);
    check(a.error == b.error);
    check(a.form.all_values() == b.form.all_values());
    check(a.form.all_files().size() == b.form.all_files().size());
    if (!a.ok()) check(a.form.all_values().empty() && a.form.all_files().empty());

    std::size_t value_bytes = 0;
    for (const auto& [name, values] : a.form.all_values()) {
        value_bytes += name.size();
        for (const auto& v : values) value_bytes += v.size();
    }
    check(value_bytes <= http::multipart_limits::kValueBytes);

    for (const auto& [name, files] : a.form.all_files()) {
        const auto& other = b.form.files(name);
        check(other.size() == files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string x = content(files[i]);
            check(x.size() == files[i].size());
            check(!files[i].file_name().empty());
            check(files[i].file_name() == other[i].file_name());
            check(files[i].spooled() == other[i].spooled());
            check(x == content(other[i]));
        }
    }
    return 0;
}
