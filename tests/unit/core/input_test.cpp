// Form fields: URL-encoded body, then query string, then multipart body.
#include "core/input.hpp"

#include <gtest/gtest.h>

namespace {

// A POST request together with the body source it reads from. request.body points at the member
// beside it, so a copy would still point into the original; the tests build each one in place.
struct TestRequest {
    http::Request request;
    http::StringBodySource body;
    TestRequest(std::string query, std::string content_type, std::string body_text, std::size_t piece = SIZE_MAX)
        : body(std::move(body_text), piece) {
        request.method = "POST";
        request.query = std::move(query);
        // An empty type leaves the header out instead of sending it empty.
        if (!content_type.empty()) request.headers.set("Content-Type", content_type);
        request.body = &body;
    }
};

const std::string kMultipartType = "multipart/form-data; boundary=XX";

// The key "a" also turns up in query strings, "m" only here, and "image" is a file part. The
// boundary has to match the one in kMultipartType.
std::string multipart_body() {
    return "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nfrom multipart\r\n"
           "--XX\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\nonly multipart\r\n"
           "--XX\r\nContent-Disposition: form-data; name=\"image\"; filename=\"p.png\"\r\n\r\nPNG\r\n"
           "--XX--\r\n";
}

TEST(FormInput, UrlEncodedBodyComesBeforeTheQuery) {
    // "a" has three values, two in the body and one in the query, and the first one in the body
    // wins. %E0%B8%81 is the UTF-8 form of ก, and "+" stands for a space.
    TestRequest t("a=query&q=only+query&e=", "application/x-www-form-urlencoded; charset=UTF-8",
                  "a=body&b=%E0%B8%81+x&a=second");
    auto r = core::FormInput::read(t.request, core::kFieldsMultipartBudget);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.input.value("a"), "body");
    EXPECT_EQ(r.input.value("b"), "ก x");
    EXPECT_EQ(r.input.value("q"), "only query");
    // find tells a field sent empty from one never sent; value gives "" for both.
    EXPECT_EQ(r.input.find("e"), "");
    EXPECT_EQ(r.input.find("missing"), std::nullopt);
    EXPECT_EQ(r.input.value("missing"), "");
}

TEST(FormInput, QueryComesBeforeTheMultipartBody) {
    // Pieces of 3 bytes are shorter than the delimiter "--XX", so it has to be recognised across
    // reads.
    TestRequest t("a=query", kMultipartType, multipart_body(), 3);
    auto r = core::FormInput::read(t.request, core::kContentUploadBudget, core::FormBody::multipart);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.input.value("a"), "query");
    EXPECT_EQ(r.input.value("m"), "only multipart");
    ASSERT_EQ(r.input.files("image").size(), 1u);
    EXPECT_EQ(r.input.files("image")[0].file_name(), "p.png");
    EXPECT_FALSE(r.input.files("image")[0].spooled());
    // multipart() looks at the body's fields alone, past the query that won above.
    EXPECT_EQ(r.input.multipart().value("a"), "from multipart");

    // The budget given is the reader's: with none left the file goes to a temporary file.
    TestRequest tight("", kMultipartType, multipart_body());
    auto s = core::FormInput::read(tight.request, 0, core::FormBody::multipart);
    ASSERT_TRUE(s.ok()) << s.error;
    EXPECT_TRUE(s.input.files("image")[0].spooled());

    // A field reader takes a multipart body too.
    TestRequest fields("", kMultipartType, multipart_body());
    auto f = core::FormInput::read(fields.request, core::kFieldsMultipartBudget);
    ASSERT_TRUE(f.ok()) << f.error;
    EXPECT_EQ(f.input.value("a"), "from multipart");
}

TEST(FormInput, BodiesThatAreNoFormAndBrokenBodies) {
    // A field reader leaves other bodies unread.
    TestRequest json("a=1", "application/json", R"({"a":"2"})");
    auto j = core::FormInput::read(json.request, core::kFieldsMultipartBudget);
    // An unread body is no error here, and "a" keeps the query's "1", not the "2" of the JSON.
    EXPECT_TRUE(j.ok());
    EXPECT_EQ(j.input.value("a"), "1");

    // An upload reader refuses them with the multipart reader's text, query still there.
    TestRequest urlencoded("id=15", "application/x-www-form-urlencoded", "id=16");
    auto u = core::FormInput::read(urlencoded.request, core::kPictureUploadBudget, core::FormBody::multipart);
    EXPECT_EQ(u.error, "request Content-Type is not multipart/form-data");
    EXPECT_EQ(u.input.value("id"), "15");

    // The first 60 bytes end inside the value of "a", at "from multi". The half-read field must
    // not show up, while the query stays usable beside the error.
    TestRequest cut("k=v", kMultipartType, multipart_body().substr(0, 60));
    auto c = core::FormInput::read(cut.request, core::kFieldsMultipartBudget);
    EXPECT_EQ(c.error, "multipart body ended before its final boundary");
    EXPECT_EQ(c.input.value("k"), "v");
    EXPECT_EQ(c.input.value("a"), "");

    // The "a=" in front makes the body two bytes longer than the limit.
    TestRequest big("", "application/x-www-form-urlencoded", "a=" + std::string(core::kUrlEncodedBodyBytes, 'x'));
    EXPECT_EQ(core::FormInput::read(big.request, core::kFieldsMultipartBudget).error, "request body too large");
}

}  // namespace
