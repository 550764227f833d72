// The JSON reader: case-insensitive keys into typed records, wrong types, the first
// value only, empty and oversized bodies, nesting.
#include "json/reader.hpp"

#include <gtest/gtest.h>

namespace site {

// Keys are matched to these fields without regard to case, so BRAND and brand both fill Brand; an
// absent key leaves its string empty.
struct VisibilityEntry {
    std::string Brand, Fml, Tech, Serie;
};
TARVO_RECORD(VisibilityEntry, Brand, Fml, Tech, Serie)

struct BulkVisibilityReq {
    std::string Status;
    std::vector<VisibilityEntry> Products;
};
TARVO_RECORD(BulkVisibilityReq, Status, Products)

struct ProductTypeEntry {
    std::string Tech, Brand, Serie, FML;
};
TARVO_RECORD(ProductTypeEntry, Tech, Brand, Serie, FML)

struct BulkProductTypeReq {
    std::vector<ProductTypeEntry> Products;
    std::string PtNo;
};
// The JSON names below pair with this field list by position: products with Products, pt_no with
// PtNo. Reordering one list without the other would send keys to the wrong fields.
TARVO_RECORD(BulkProductTypeReq, Products, PtNo)
TARVO_JSON_NAMES(BulkProductTypeReq, "products", "pt_no")

struct DeleteReq {
    std::vector<std::int64_t> Ids;
    // Stays 0 when the body has no id, so a caller cannot tell that from an id of 0 that was sent.
    std::int64_t Id = 0;
};
TARVO_RECORD(DeleteReq, Ids, Id)

struct Misc {
    bool Flag = false;
    double Ratio = 0;
    std::vector<std::string> Tags;
    int Small = 0;
};
TARVO_RECORD(Misc, Flag, Ratio, Tags, Small)

}  // namespace site

namespace {

TEST(JsonReader, KeysMatchWithoutCaseUnknownIgnoredMissingEmpty) {
    // The unknown key extra holds nested lists and objects, which must be skipped whole for the
    // reader to find Products after it. The empty object still makes an entry, so the list has
    // two.
    auto r = json::read<site::BulkVisibilityReq>(
        R"({"STATUS":"C","extra":{"deep":[1,{"x":null},"s"]},"Products":[{"BRAND":"HON","serie":"002","other":1},{}]})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.Status, "C");
    ASSERT_EQ(r.value.Products.size(), 2u);
    EXPECT_EQ(r.value.Products[0].Brand, "HON");
    EXPECT_EQ(r.value.Products[0].Serie, "002");
    EXPECT_EQ(r.value.Products[0].Fml, "");
    EXPECT_EQ(r.value.Products[0].Tech, "");
    EXPECT_EQ(r.value.Products[1].Brand, "");

    // A null is no type error: the field ends up as if its key were absent.
    auto nulls = json::read<site::BulkVisibilityReq>(R"({"status":null,"products":null})");
    ASSERT_TRUE(nulls.ok()) << nulls.error;
    EXPECT_EQ(nulls.value.Status, "");
    EXPECT_TRUE(nulls.value.Products.empty());

    // Later keys win, whatever their spelling.
    auto repeated = json::read<site::BulkVisibilityReq>(R"({"status":"a","Status":"b","products":[{}],"PRODUCTS":[]})");
    // The second list replaces the first instead of adding to it: one entry, then none, gives
    // none.
    ASSERT_TRUE(repeated.ok());
    EXPECT_EQ(repeated.value.Status, "b");
    EXPECT_TRUE(repeated.value.Products.empty());
}

TEST(JsonReader, RecordJsonNamesReplaceFieldNames) {
    auto r = json::read<site::BulkProductTypeReq>(R"({"PT_NO":" A1","products":[{"tech":" NF110 ","fml":"F"}]})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.PtNo, " A1");
    ASSERT_EQ(r.value.Products.size(), 1u);
    EXPECT_EQ(r.value.Products[0].Tech, " NF110 ");
    EXPECT_EQ(r.value.Products[0].FML, "F");
    // The field name itself is not a key of the JSON form.
    auto by_field = json::read<site::BulkProductTypeReq>(R"({"PtNo":"A1"})");
    ASSERT_TRUE(by_field.ok());
    EXPECT_EQ(by_field.value.PtNo, "");
}

TEST(JsonReader, OnlyTheFirstValueIsRead) {
    // Reading stops at the brace that closes the first object, so neither a second object nor a
    // stray bracket after it is an error.
    for (const char* body : {R"({"id":7} trailing garbage {)", R"({"id":7}{"id":8})", " \n\t{\"id\":7}\n", R"({"id":7}])"}) {
        auto r = json::read<site::DeleteReq>(body);
        ASSERT_TRUE(r.ok()) << body << ": " << r.error;
        EXPECT_EQ(r.value.Id, 7) << body;
    }
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: it would come back as
    // 9007199254740992. Integers must therefore not pass through a double on their way into the
    // record.
    auto r = json::read<site::DeleteReq>(R"({"ids":[4,9,-3,9007199254740993],"id":0})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.Ids, (std::vector<std::int64_t>{4, 9, -3, 9007199254740993}));
    auto empty_object = json::read<site::DeleteReq>("{}");
    ASSERT_TRUE(empty_object.ok());
    EXPECT_EQ(empty_object.value.Id, 0);
    EXPECT_TRUE(empty_object.value.Ids.empty());
}

TEST(JsonReader, ScalarsOfOtherTypes) {
    auto r = json::read<site::Misc>(R"({"flag":true,"ratio":2,"tags":["a","ข"],"small":-2147483648})");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.value.Flag);
    EXPECT_EQ(r.value.Ratio, 2.0);
    EXPECT_EQ(r.value.Tags, (std::vector<std::string>{"a", "ข"}));
    EXPECT_EQ(r.value.Small, -2147483648);
    auto f = json::read<site::Misc>(R"({"ratio":-1.5e3})");
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.value.Ratio, -1500.0);
}

// T has to be named at the call, as no argument carries it. The record itself is dropped and the
// message alone is kept.
template <class T>
std::string error_of(std::string_view body) {
    return json::read<T>(body).error;
}

TEST(JsonReader, WrongTypesAndBrokenBodiesFail) {
    using site::BulkVisibilityReq;
    using site::DeleteReq;
    using site::Misc;
    // The path in a message counts list entries from zero, so products[1].serie lies in the second
    // product, while a wrong value at the top has no path. The entry before the faulty one is
    // valid, so an index that stayed at 0 would show.
    const std::pair<std::string, std::string> visibility[] = {
        {"", "empty request body"},
        {R"({"status":1})", "wrong JSON type at \"status\": expected text, found integer"},
        {R"({"status":true})", "wrong JSON type at \"status\": expected text, found boolean"},
        {R"({"status":["O"]})", "wrong JSON type at \"status\": expected text, found list"},
        {R"({"products":[{"brand":"x"},"str"]})", "wrong JSON type at \"products[1]\": expected object, found text"},
        {R"({"products":[{"brand":"x"},{"serie":2}]})",
         "wrong JSON type at \"products[1].serie\": expected text, found integer"},
        {R"({"products":{}})", "wrong JSON type at \"products\": expected list, found object"},
        {"[]", "wrong JSON type: expected object, found list"},
        {"\"text\"", "wrong JSON type: expected object, found text"},
    };
    for (const auto& [body, error] : visibility) EXPECT_EQ(error_of<BulkVisibilityReq>(body), error) << body;

    // The written form decides, not the value: 1.0 and 1e2 are whole numbers but are refused for
    // an integer field. 9223372036854775808 is one past the largest signed 64-bit integer, so it
    // is out of range rather than of a wrong type.
    const std::pair<std::string, std::string> ids[] = {
        {R"({"id":"7"})", "wrong JSON type at \"id\": expected integer, found text"},
        {R"({"id":1.5})", "wrong JSON type at \"id\": expected integer, found number with a fraction or exponent"},
        {R"({"id":1.0})", "wrong JSON type at \"id\": expected integer, found number with a fraction or exponent"},
        {R"({"id":1e2})", "wrong JSON type at \"id\": expected integer, found number with a fraction or exponent"},
        {R"({"ids":[1,"2"]})", "wrong JSON type at \"ids[1]\": expected integer, found text"},
        {R"({"id":9223372036854775808})", "JSON number at \"id\" is out of range"},
    };
    for (const auto& [body, error] : ids) EXPECT_EQ(error_of<DeleteReq>(body), error) << body;

    // The bound is that of the field's own type: 3000000000 fits 64 bits but not the int of Small.
    EXPECT_EQ(error_of<Misc>(R"({"small":3000000000})"), "JSON number at \"small\" is out of range");
    EXPECT_EQ(error_of<Misc>(R"({"flag":"true"})"), "wrong JSON type at \"flag\": expected boolean, found text");
    EXPECT_EQ(error_of<Misc>(R"({"ratio":"1"})"), "wrong JSON type at \"ratio\": expected number, found text");

    // Not JSON at all: the parser's own words, without its internal tag.
    for (const char* body : {"   ", "nope", R"({"status":"O")", R"({"status":"O",})", "{'status':'O'}"}) {
        std::string error = error_of<BulkVisibilityReq>(body);
        // rfind with position 0 is a prefix test. The rest of the message is the parser's detail
        // and is left open.
        EXPECT_EQ(error.rfind("parse error", 0), 0u) << body << ": " << error;
    }
}

// For example, nested(3) gives [[[]]].
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, NestingIsBoundedEvenInsideIgnoredValues) {
    // The outer object is a level too: with kNesting - 1 lists inside it the limit is just
    // reached, and one more list goes over.
    EXPECT_TRUE(json::read<site::DeleteReq>("{\"x\":" + nested(json::kNesting - 1) + "}").ok());
    EXPECT_EQ(error_of<site::DeleteReq>("{\"x\":" + nested(json::kNesting) + "}"), "JSON nested too deeply");
    // The type at the top is checked first, so this is refused at its outermost list and the depth
    // never comes into it.
    EXPECT_EQ(error_of<site::DeleteReq>(nested(100000)), "wrong JSON type: expected object, found list");
    // The depth error comes before the end of the input could show that the brackets are unclosed.
    EXPECT_EQ(error_of<site::DeleteReq>("{\"x\":" + std::string(100000, '[')), "JSON nested too deeply");
}

// Hands out one opening brace and then fails, so the failure strikes inside a value that has
// begun. sent_ is never reset, so a further test needs a new object.
class BrokenSource final : public http::BodySource {
public:
    http::ReadResult read(char* buf, std::size_t) override {
        if (!sent_) {
            sent_ = true;
            buf[0] = '{';
            return {1, {}};
        }
        return {0, "connection reset by peer"};
    }

private:
    bool sent_ = false;
};

TEST(JsonReader, ReadsBodiesInPiecesWithinTheirLimit) {
    const std::string body = R"({"status":"ซ่อน","products":[{"brand":"A","fml":"F","tech":"T","serie":"S"}]})";
    // The text of status begins 11 bytes in and its Thai letters take three bytes each, so pieces
    // of three cut letters apart just as single bytes do. They have to come out whole all the
    // same.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) {
        http::StringBodySource source(body, piece);
        auto r = json::read<site::BulkVisibilityReq>(source);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value.Status, "ซ่อน");
        ASSERT_EQ(r.value.Products.size(), 1u);
        EXPECT_EQ(r.value.Products[0].Tech, "T");
    }

    http::StringBodySource empty("");
    EXPECT_EQ(json::read<site::DeleteReq>(empty).error, "empty request body");

    // The wrapping adds 13 bytes to a text of kBodyBytes, so the limit is passed before the first
    // value ends.
    http::StringBodySource huge("{\"status\":\"" + std::string(json::kBodyBytes, 'a') + "\"}");
    EXPECT_EQ(json::read<site::BulkVisibilityReq>(huge).error, "request body too large");

    // What follows the first value is never read, so it may be of any size.
    http::StringBodySource trailing("{\"id\":3}" + std::string(json::kBodyBytes * 2, ' '));
    auto t = json::read<site::DeleteReq>(trailing);
    ASSERT_TRUE(t.ok()) << t.error;
    EXPECT_EQ(t.value.Id, 3);

    BrokenSource broken;
    // The source's own text has to come through; a complaint about cut-short JSON would hide the
    // cause.
    EXPECT_EQ(json::read<site::DeleteReq>(broken).error, "connection reset by peer");
}

}  // namespace
