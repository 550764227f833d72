// Fuzzes the JSON reader and writer: reading never fails differently for a body read in
// pieces, what it reads the writer writes as valid JSON that reads back the same, and
// any bytes escape to a valid JSON string.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fuzz {

struct Entry {
    std::string Brand, Fml, Tech, Serie;
    std::int64_t N = 0;
    std::vector<std::int64_t> Ns;
    bool B = false;
    double D = 0;
};
TARVO_RECORD(Entry, Brand, Fml, Tech, Serie, N, Ns, B, D)

struct Request {
    std::string Status;
    std::vector<Entry> Products;
    std::vector<std::string> Tags;
    int Small = 0;
    std::vector<std::vector<std::int64_t>> Grid;
    std::string PtNo;
};
TARVO_RECORD(Request, Status, Products, Tags, Small, Grid, PtNo)
TARVO_JSON_NAMES(Request, "status", "products", "tags", "small", "grid", "pt_no")

}  // namespace fuzz

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto whole = json::read<fuzz::Request>(text);
    http::StringBodySource source(text, 1 + size % 7);
    auto pieces = json::read<fuzz::Request>(source);
    check(whole.error == pieces.error);

    if (whole.ok()) {
        const std::string written = json::to_json(whole.value);
        check(pieces.ok() && json::to_json(pieces.value) == written);
        check(nlohmann::json::accept(written));
        auto again = json::read<fuzz::Request>(written);
        check(again.ok());
        const std::string rewritten = json::to_json(again.value);
        auto third = json::read<fuzz::Request>(rewritten);
        check(third.ok() && json::to_json(third.value) == rewritten);
    }

    const std::string escaped = json::escape(text);
    auto parsed = nlohmann::json::parse("\"" + escaped + "\"", nullptr, false);
    check(!parsed.is_discarded());
    for (char c : escaped) check(c != '<' && c != '>' && c != '&' && static_cast<unsigned char>(c) >= 0x20);
    if (escaped.find("\\ufffd") == std::string::npos) check(parsed.get<std::string>() == text);
    return 0;
}
