// A staff endpoint that reads a form answers a body it cannot read as the client's mistake:
// 400 for one that is no well-formed multipart form, 413 for one beyond the form reader's
// limits, with the reader's text; nothing is written, whatever the query string holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "http/multipart.hpp"
#include "routes.hpp"
#include "site_fixture.hpp"
#include "sql_table.hpp"

using namespace testing_support;

namespace {

namespace lim = http::multipart_limits;

// Every staff endpoint that reads a multipart body.
const char* const kEndpoints[] = {
    "/api/upload_product_image",  "/api/update_product_type",      "/api/update_family_status",
    "/api/update_model_status",   "/api/promotion/save",           "/api/news/save",
    "/api/news/update",           "/api/promotion/update",         "/api/promotion/upload-image",
    "/api/product_review/save",   "/api/product_review/update",
};

// Every field those endpoints read, in the query: a handler that went on with them would write.
const std::string kQuery =
    "?tech=NF110&brand=HON&serie=002&fml=F01&pt_no=A&BRAND_NO=HON&FML_NO=F01&SERIE_NO=002&PRODUCT_TECHNAME=NF110"
    "&NEW_STATUS=C&PN_ID=1&PN_NAME=x&PN_DATE=2026-12-01&PN_TIME=10:00&PN_STATUS=P&PN_STATUSCLOSE=O&id=1"
    "&PR_ID=1&PR_NAME=x";

// One field of a form whose boundary is xyz: boundary line, header, blank line, value. It does not
// close the form, so a complete body needs the final "--xyz--" line appended, and a case that
// leaves it off is a form cut short. Name and value go in as they are, without escaping.
std::string part(std::string_view name, std::string_view value) {
    return "--xyz\r\nContent-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n" + std::string(value) +
           "\r\n";
}

// One unreadable request and the answer that every endpoint must give to it.
struct Case {
    const char* what;
    std::string content_type;
    std::string body;
    int status;
    const char* error;  // the reader's text
};

// The first five cases pair a bad Content-Type with a well-formed body, so only the boundary
// parameter can be at fault. From "an empty body" on, the Content-Type is good and the body is
// what fails.
std::vector<Case> cases() {
    // The boundary has to stay the xyz that part() and the final line write; with another one, the
    // body cases would all end as a missing final boundary.
    const std::string ct = "multipart/form-data; boundary=xyz";
    const std::string end = "--xyz--\r\n";
    const char* no_boundary = "multipart/form-data request has no usable boundary";
    const char* cut = "multipart body ended before its final boundary";
    std::string many_parts;
    // The <= makes kParts + 1 parts, one more than the limit.
    for (std::size_t i = 0; i <= lim::kParts; ++i) many_parts += part("p", "v");
    // In the case of oversized part headers, substr(7) drops the 7 bytes of "--xyz\r\n" from
    // part(), so that its Content-Disposition follows X-Pad in the same part's headers. The sizes
    // that go over a limit do so by one: 201 bytes of boundary, kPartHeadBytes + 1 of padding,
    // kValueBytes + 1 of value.
    return {
        {"no boundary", "multipart/form-data", part("a", "v") + end, 400, no_boundary},
        {"an empty boundary", "multipart/form-data; boundary=\"\"", part("a", "v") + end, 400, no_boundary},
        {"a boundary longer than 200 bytes", "multipart/form-data; boundary=" + std::string(201, 'b'),
         part("a", "v") + end, 400, no_boundary},
        {"a boundary ending in a blank", "multipart/form-data; boundary=\"xyz \"", part("a", "v") + end, 400,
         no_boundary},
        {"a boundary whose quote is never closed", "multipart/form-data; boundary=\"xyz", part("a", "v") + end, 400,
         no_boundary},
        {"an empty body", ct, "", 400, cut},
        {"a body without a boundary line", ct, "name=value", 400, cut},
        {"a body cut before its final boundary", ct, part("a", "cut off here"), 400, cut},
        {"part headers that never end", ct, "--xyz\r\nContent-Disposition: form-data; name=\"a\"\r\n", 400, cut},
        {"a header line without a colon", ct, "--xyz\r\nContent-Disposition form-data\r\n\r\nv\r\n" + end, 400,
         "malformed header in a multipart part"},
        {"a continuation line before any header", ct, "--xyz\r\n name=\"a\"\r\n\r\nv\r\n" + end, 400,
         "malformed header in a multipart part"},
        {"a Content-Disposition whose quote is never closed", ct,
         "--xyz\r\nContent-Disposition: form-data; name=\"a\r\n\r\nv\r\n" + end, 400,
         "malformed Content-Disposition in a multipart part"},
        {"part headers beyond 16 KiB", ct,
         "--xyz\r\nX-Pad: " + std::string(lim::kPartHeadBytes + 1, 'h') + "\r\n" + part("a", "v").substr(7) + end, 413,
         "multipart part headers too large"},
        {"more than 1,000 parts", ct, many_parts + end, 413, "multipart form has too many parts"},
        {"values beyond 10 MiB", ct, part("PN_DETAIL", std::string(lim::kValueBytes + 1, 'v')) + end, 413,
         "multipart form values too large"},
    };
}

// Each test gets its own site, with the routes added before it starts.
class ClientErrors : public ::testing::Test {
protected:
    ClientErrors() : site_("tests/fixtures/page_site") {
        site::add_page_providers(providers_);
        site::add_routes(site_.router(), site_.app(), site_.files(), providers_);
        site_.start();
    }

    // Every row the site writes, table by table.
    std::vector<sql::testing::Table> written() {
        std::vector<sql::testing::Table> out;
        for (const char* table : {"NEWPXR_PRODUCTDATAUPDATE", "NEWPXR_PRODUCTDATAUPDATE_FML", "NEWPXR_PROMOTION_NEWS",
                                  "NEWPXR_PRODUCT_REVIEW"}) {
            // Whole rows are kept, so a changed cell shows up as well as an added or removed row.
            out.push_back(sql::testing::table(*site_.app().db, std::string("SELECT * FROM CONFIG.") + table));
        }
        return out;
    }

    // The number of files at any depth below the images folder.
    std::size_t stored_files() {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(site_.site() / "images")) {
            // The bool adds 1 for a file and 0 for a folder.
            n += entry.is_regular_file();
        }
        return n;
    }

    // Declared before site_ and so destroyed after it, since members go in reverse order.
    rendering::Providers providers_;
    TestSite site_;
};

TEST_F(ClientErrors, UnreadableMultipartBodiesAre400Or413OnEveryStaffEndpointAndChangeNothing) {
    // Both snapshots are taken before the first request and compared once after the last, so a
    // difference does not tell which request wrote.
    const auto before = written();
    const std::size_t files_before = stored_files();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        for (const char* endpoint : kEndpoints) {
            SCOPED_TRACE(endpoint);
            // The session gets the request past the login check, so that the answer comes from
            // reading the form.
            Reply r = site_.client().post(endpoint + kQuery, c.content_type, c.body, site_.logged_in());
            ASSERT_TRUE(r.error.empty()) << r.error;
            EXPECT_EQ(r.status, c.status) << r.body;
            EXPECT_EQ(r.body, std::string(c.error) + "\n");
            EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        }
    }
    EXPECT_EQ(written(), before);
    EXPECT_EQ(stored_files(), files_before);
}

TEST_F(ClientErrors, TheServersOwnFailuresStayServerErrors) {
    // The room for uploads is full: 503 with a time to come back, as before.
    http::set_spool_budget(1);
    // One byte more than a file may hold in memory, so it needs spool room, and a budget of 1 byte
    // has none.
    const std::string picture(lim::kFileInMemoryBytes + 1, 'p');  // spooled whatever the budget
    // Written by hand because part() gives no filename.
    const std::string body = "--xyz\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n\r\n" +
                             picture + "\r\n--xyz--\r\n";
    Reply r = site_.client().post("/api/upload_product_image" + kQuery, "multipart/form-data; boundary=xyz", body,
                                  site_.logged_in());
    // Put back straight after the request: the budget is set by a free function, not on site_, so
    // it would outlast this test's fixture.
    http::set_spool_budget(lim::kSpoolBytes);
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(r.header("Retry-After"), "60");
}

}  // namespace
