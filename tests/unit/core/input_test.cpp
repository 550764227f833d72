// Form fields: URL-encoded body, then query string, then multipart body.
#include "web/input.hpp"

#include <gtest/gtest.h>

namespace {

// Keeps the request and its body source in one object, because request.body holds the address of
// the member beside it. Build it in place as a named local: a copy or move would go on reading
// from the source of the object it came from.
struct TestRequest {
    http::Request request;
    http::StringBodySource body;
    TestRequest(std::string query, std::string content_type, std::string body_text, std::size_t piece = SIZE_MAX)
        : body(std::move(body_text), piece) {
        request.method = "POST";
        request.query = std::move(query);
        // An empty type leaves the header out rather than setting it to an empty value.
        if (!content_type.empty()) request.headers.set("Content-Type", content_type);
        request.body = &body;
    }
};

// The boundary must match the delimiters in multipart_body(): XX here, --XX before each part and
// --XX-- at the end.
const std::string kMultipartType = "multipart/form-data; boundary=XX";

// Part a shares its name with query fields so that precedence shows, m occurs in no other source,
// and image has a filename, which makes it a file. Two tests cut this text at 60 bytes: the
// delimiter and headers of a take 50, so its value breaks off after "from multi".
std::string multipart_body() {
    return "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nfrom multipart\r\n"
           "--XX\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\nonly multipart\r\n"
           "--XX\r\nContent-Disposition: form-data; name=\"image\"; filename=\"p.png\"\r\n\r\nPNG\r\n"
           "--XX--\r\n";
}

TEST(FormInput, UrlEncodedBodyComesBeforeTheQuery) {
    // The name a occurs three times: the body beats the query, and of the body's two values the
    // first wins. The three escapes in b decode to one Thai letter and the plus sign to a space.
    TestRequest t("a=query&q=only+query&e=", "application/x-www-form-urlencoded; charset=UTF-8",
                  "a=body&b=%E0%B8%81+x&a=second");
    auto r = web::FormInput::read(t.request, web::kFieldsMultipartBudget);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.input.value("a"), "body");
    EXPECT_EQ(r.input.value("b"), "ก x");
    EXPECT_EQ(r.input.value("q"), "only query");
    // find() tells a field sent without a value from one that was not sent; value() gives empty
    // text for the missing one as well.
    EXPECT_EQ(r.input.find("e"), "");
    EXPECT_EQ(r.input.find("missing"), std::nullopt);
    EXPECT_EQ(r.input.value("missing"), "");
}

TEST(FormInput, QueryComesBeforeTheMultipartBody) {
    // Pieces of three bytes split the boundary lines across reads, so the parser has to recognise
    // a delimiter that arrives in parts.
    TestRequest t("a=query", kMultipartType, multipart_body(), 3);
    auto r = web::FormInput::read(t.request, web::kContentUploadBudget, web::FormBody::multipart);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.input.value("a"), "query");
    EXPECT_EQ(r.input.value("m"), "only multipart");
    ASSERT_EQ(r.input.files("image").size(), 1u);
    EXPECT_EQ(r.input.files("image")[0].file_name(), "p.png");
    EXPECT_FALSE(r.input.files("image")[0].spooled());
    // multipart() looks at the multipart body alone, so the value that the query hid above comes
    // out here.
    EXPECT_EQ(r.input.multipart().value("a"), "from multipart");

    // The budget given is the reader's: with none left the file goes to a temporary file.
    TestRequest tight("", kMultipartType, multipart_body());
    auto s = web::FormInput::read(tight.request, 0, web::FormBody::multipart);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_TRUE(s.input.files("image")[0].spooled());

    // A field reader takes a multipart body too.
    TestRequest fields("", kMultipartType, multipart_body());
    auto f = web::FormInput::read(fields.request, web::kFieldsMultipartBudget);
    ASSERT_TRUE(f.ok()) << f.error;
    EXPECT_EQ(f.input.value("a"), "from multipart");
}

TEST(FormInput, BodiesThatAreNoFormAndBrokenBodies) {
    // A field reader leaves other bodies unread.
    TestRequest json("a=1", "application/json", R"({"a":"2"})");
    auto j = web::FormInput::read(json.request, web::kFieldsMultipartBudget);
    EXPECT_TRUE(j.ok());
    EXPECT_EQ(j.input.value("a"), "1");

    // An upload reader refuses them with the multipart reader's text, query still there.
    TestRequest urlencoded("id=15", "application/x-www-form-urlencoded", "id=16");
    // The failed read still hands back its input: id is 15 from the query, and the body's 16 never
    // gets in.
    auto u = web::FormInput::read(urlencoded.request, web::kPictureUploadBudget, web::FormBody::multipart);
    EXPECT_EQ(u.error, "request Content-Type is not multipart/form-data");
    EXPECT_EQ(u.input.value("id"), "15");

    TestRequest cut("k=v", kMultipartType, multipart_body().substr(0, 60));
    auto c = web::FormInput::read(cut.request, web::kFieldsMultipartBudget);
    EXPECT_EQ(c.error, "multipart body ended before its final boundary");
    EXPECT_EQ(c.input.value("k"), "v");
    // A part that was not finished is dropped, not delivered short: a stays empty although ten
    // bytes of its value had arrived.
    EXPECT_EQ(c.input.value("a"), "");

    // The two bytes of "a=" put the body just past the limit.
    TestRequest big("", "application/x-www-form-urlencoded", "a=" + std::string(web::kUrlEncodedBodyBytes, 'x'));
    auto b = web::FormInput::read(big.request, web::kFieldsMultipartBudget);
    EXPECT_EQ(b.error, "request body too large");
    EXPECT_EQ(b.status, 413) << "a form longer than a URL-encoded form may be";
    EXPECT_FALSE(b.body_limit) << "within the endpoint's own limit";
}

TEST(FormInput, TheStatusOfAFailedReadIsTheClientsOrTheServersAsItsCauseIs) {
    // max_body is the endpoint's own limit, and body_limit tells whether that one stopped the
    // read. Oversized part headers give 413 as well, but with body_limit false, since the endpoint
    // set no limit there.
    struct Case {
        const char* what;
        std::string content_type, body;
        std::uint64_t max_body;
        int status;
        bool body_limit;
    } cases[] = {
        {"not multipart, to an upload", "text/plain", "x", web::kNoBodyLimit, 400, false},
        {"no boundary", "multipart/form-data", multipart_body(), web::kNoBodyLimit, 400, false},
        {"cut short", kMultipartType, multipart_body().substr(0, 60), web::kNoBodyLimit, 400, false},
        {"part headers too large", kMultipartType, "--XX\r\nX: " + std::string(20'000, 'h'), web::kNoBodyLimit, 413,
         false},
        {"longer than the endpoint takes", kMultipartType, multipart_body(), 64, 413, true},
    };
    for (const Case& c : cases) {
        TestRequest t("", c.content_type, c.body);
        auto r = web::FormInput::read(t.request, web::kPictureUploadBudget, web::FormBody::multipart, c.max_body);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error;
        EXPECT_EQ(r.body_limit, c.body_limit) << c.what;
    }
}

// Reading decodes but does not judge: badly encoded text still gives ok(), and values_are_utf8()
// is a separate step for the caller. Field names are checked too: %ED%A0%80 decodes to the
// surrogate U+D800 and fails although its value is a plain x.
TEST(FormInput, ValuesAreUtf8WhereverTheyCameFrom) {
    struct Case {
        const char* what;
        std::string query, content_type, body;
        bool utf8;
    } cases[] = {
        {"Thai everywhere", "q=%E0%B8%81", "application/x-www-form-urlencoded", "a=%E0%B8%82", true},
        {"a multipart form", "", kMultipartType, multipart_body(), true},
        {"FF in the query", "q=%FF", "application/x-www-form-urlencoded", "a=b", false},
        {"an overlong form in the body", "", "application/x-www-form-urlencoded", "a=%C0%AF", false},
        {"a surrogate in a field's name", "", "application/x-www-form-urlencoded", "%ED%A0%80=x", false},
        {"a lone surrogate in a multipart value", "", kMultipartType,
         "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n\xed\xa0\x80\r\n--XX--\r\n", false},
    };
    for (const Case& c : cases) {
        TestRequest t(c.query, c.content_type, c.body);
        auto r = web::FormInput::read(t.request, web::kFieldsMultipartBudget);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
        EXPECT_EQ(web::values_are_utf8(r.input), c.utf8) << c.what;
    }
}

}  // namespace
