// The JSON writer: escaping, key order, records and the newline.
#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace site {

struct Branch {
    std::string PR_CODE, BR_NAME, ADDRESS, MOBILE, GPS_N, GPS_E;
};
// The order of this list is the key order of the written object. Record fields are not sorted,
// unlike the keys of a map, so moving a name here changes the output.
TARVO_RECORD(Branch, PR_CODE, BR_NAME, ADDRESS, MOBILE, GPS_N, GPS_E)

struct Renamed {
    std::string PtNo;
    std::vector<std::int64_t> Ids;
    // An empty Where is still written, as null, so the key is present in either case.
    std::optional<Branch> Where;
    bool Open = false;
    double Ratio = 0;
};
TARVO_RECORD(Renamed, PtNo, Ids, Where, Open, Ratio)
TARVO_JSON_NAMES(Renamed, "pt_no", "ids", "where", "open", "ratio")

}  // namespace site

namespace {

TEST(JsonEscape, EveryRule) {
    struct Case {
        std::string in, out;
    };
    // U+2027 and U+202A lie just outside the escaped separators and stay as they are. A real
    // U+FFFD keeps its bytes too, while a refused byte becomes a six-character escape. Bad bytes
    // count singly: E0 B8 41 gives two escapes and then A, because 41 is no continuation byte and
    // is read afresh. The literal before "a" is split, as a would otherwise be taken for a hex
    // digit.
    const Case cases[] = {
        {"plain text / slash", "plain text / slash"},
        {"say \"hi\" \\ back", "say \\\"hi\\\" \\\\ back"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("\x00\x01\x08\x0c\x1f", 5), "\\u0000\\u0001\\u0008\\u000c\\u001f"},
        {"\x7f", "\x7f"},
        {"A&B <b> x>y", "A\\u0026B \\u003cb\\u003e x\\u003ey"},
        {"line\u2028para\u2029end", "line\\u2028para\\u2029end"},
        {"\u2027\u202a", "\u2027\u202a"},
        {"เกิดข้อผิดพลาดในการบันทึกข้อมูล", "เกิดข้อผิดพลาดในการบันทึกข้อมูล"},
        {"\U0001F3CD\uFFFD", "\U0001F3CD\uFFFD"},
        // Bytes that are not UTF-8: one U+FFFD escape per byte refused.
        {"a\x80z", "a\\ufffdz"},
        {"\xff\xfe", "\\ufffd\\ufffd"},
        {"\xC0\xAF", "\\ufffd\\ufffd"},                   // overlong "/"
        {"\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},        // surrogate
        {"\xE0\x80\xAF", "\\ufffd\\ufffd\\ufffd"},        // overlong three-byte "/"
        {"\xE0\xB8\x41", "\\ufffd\\ufffdA"},            // second continuation missing
        {"\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},  // past U+10FFFF
        {"\xE0\xB8" "a", "\\ufffd\\ufffda"},              // cut short
        {"\xE0\xB8", "\\ufffd\\ufffd"},                   // cut at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::escape(c.in), c.out) << c.in;
        // Whatever the input, the result is a valid JSON string.
        auto parsed = nlohmann::json::parse("\"" + json::escape(c.in) + "\"");
        // Replaced bytes are gone, so the round trip is compared only where no such escape was
        // written. The case with a real U+FFFD holds its bytes, not the letters ufffd, and is
        // compared.
        if (c.out.find("ufffd") == std::string::npos) {
            EXPECT_EQ(parsed.get<std::string>(), c.in);
        }
    }
}

TEST(JsonWriter, ObjectKeysInAscendingByteOrderAndOneNewline) {
    EXPECT_EQ(json::to_json(nlohmann::json{{"success", false}, {"message", "x"}}),
              "{\"message\":\"x\",\"success\":false}\n");
    EXPECT_EQ(json::to_json(nlohmann::json{{"success", true}}, json::End::none), "{\"success\":true}");

    // Bytes are compared, not letters: B is 42, _ is 5F, a is 61 and the Thai letter starts with
    // E0. A key that is the start of another comes first, as a before aa.
    std::map<std::string, int> keys{{"b", 1}, {"a", 2}, {"B", 3}, {"\xE0\xB8\x81", 4}, {"_", 5}, {"aa", 6}};
    EXPECT_EQ(json::to_json(keys), "{\"B\":3,\"_\":5,\"a\":2,\"aa\":6,\"b\":1,\"\xE0\xB8\x81\":4}\n");
    // An unordered_map has no order to rely on, so the writer has to sort. The first byte C3 puts
    // the accented key after z, which is 7A.
    std::unordered_map<std::string, std::string> unordered{{"z", "1"}, {"\xC3\xA9", "2"}, {"a", "<"}};
    EXPECT_EQ(json::to_json(unordered, json::End::none), "{\"a\":\"\\u003c\",\"z\":\"1\",\"\xC3\xA9\":\"2\"}");
    nlohmann::json nested = {{"z", {{"y", nullptr}, {"x", {1, 2.5, "&"}}}}, {"a", nlohmann::json::array()}};
    EXPECT_EQ(json::to_json(nested), "{\"a\":[],\"z\":{\"x\":[1,2.5,\"\\u0026\"],\"y\":null}}\n");
}

TEST(JsonWriter, RecordsUseTheirFieldListInOrder) {
    std::vector<site::Branch> branches{
        {"13", "สาขา <ปทุม> & co", "1/2 \"Road\"", "081", "14.0", "100.5"},
        {"40", "B", "", "", "", ""},
    };
    EXPECT_EQ(json::to_json(branches, json::End::none),
              "[{\"PR_CODE\":\"13\",\"BR_NAME\":\"สาขา \\u003cปทุม\\u003e \\u0026 co\",\"ADDRESS\":\"1/2 \\\"Road\\\"\","
              "\"MOBILE\":\"081\",\"GPS_N\":\"14.0\",\"GPS_E\":\"100.5\"},"
              "{\"PR_CODE\":\"40\",\"BR_NAME\":\"B\",\"ADDRESS\":\"\",\"MOBILE\":\"\",\"GPS_N\":\"\",\"GPS_E\":\"\"}]");
    EXPECT_EQ(json::to_json(std::vector<site::Branch>{}), "[]\n");

    // The largest 64-bit integer must come out digit for digit; through a double it would become
    // 9223372036854775808.
    site::Renamed r{"A1", {-1, std::numeric_limits<std::int64_t>::max()}, std::nullopt, true, 0.25};
    EXPECT_EQ(json::to_json(r),
              "{\"pt_no\":\"A1\",\"ids\":[-1,9223372036854775807],\"where\":null,\"open\":true,\"ratio\":0.25}\n");
    r.Where = site::Branch{"1", "", "", "", "", ""};
    EXPECT_NE(json::to_json(r).find("\"where\":{\"PR_CODE\":\"1\""), std::string::npos);
}

TEST(JsonWriter, NumbersAndScalars) {
    EXPECT_EQ(json::to_json(100.0, json::End::none), "100");
    EXPECT_EQ(json::to_json(1.5, json::End::none), "1.5");
    EXPECT_EQ(json::to_json(1e21, json::End::none), "1e+21");
    // JSON has no number for NaN, so null stands in for it.
    EXPECT_EQ(json::to_json(std::nan(""), json::End::none), "null");
    EXPECT_EQ(json::to_json(-7, json::End::none), "-7");
    // This is 2^64 - 1, which would turn into -1 if it were written through a signed type.
    EXPECT_EQ(json::to_json(std::uint64_t{18446744073709551615u}, json::End::none), "18446744073709551615");
    EXPECT_EQ(json::to_json(false, json::End::none), "false");
    EXPECT_EQ(json::to_json(nullptr, json::End::none), "null");
    // A char pointer also converts to bool, so it must be taken as text explicitly or true would
    // be written.
    EXPECT_EQ(json::to_json("a\"b", json::End::none), "\"a\\\"b\"");
    EXPECT_EQ(json::to_json(std::string_view("x"), json::End::none), "\"x\"");
    // The library's own dump() throws by default on text that is not UTF-8; here the bad byte is
    // replaced instead.
    EXPECT_EQ(json::to_json(nlohmann::json(std::string("bad\xff")), json::End::none), "\"bad\\ufffd\"");
}

}  // namespace
