// The reply forms of the JSON endpoints, byte for byte.
#include "web/reply.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(Reply, OutcomeObjects) {
    struct Case {
        bool success;
        std::optional<std::string_view> message;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {true, std::nullopt, 200, "{\"success\":true}\n"},
        {false, "เกิดข้อผิดพลาดในการบันทึกข้อมูล", 200,
         "{\"message\":\"เกิดข้อผิดพลาดในการบันทึกข้อมูล\",\"success\":false}\n"},
        {false, "Method not allowed", 405, "{\"message\":\"Method not allowed\",\"success\":false}\n"},
        {false, "a <b> & \"c\"", 400, "{\"message\":\"a \\u003cb\\u003e \\u0026 \\\"c\\\"\",\"success\":false}\n"},
    };
    // Every case starts from a fresh response, so no status, body or header carries over from the
    // row before.
    for (const auto& c : cases) {
        http::Response res;
        res.headers.set("X-Content-Type-Options", "nosniff");
        web::outcome(res, c.success, c.message, c.status);
        EXPECT_EQ(res.status, c.status);
        EXPECT_EQ(res.body, c.body);
        EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
    }
}

// These forms differ from outcome in their bytes: success comes first, a blank follows the comma
// and no newline ends the body. Clients that compare text would notice a change to any of these.
TEST(Reply, FormattedOutcomesAreFixedTextsThatStayValidJson) {
    http::Response ok;
    web::formatted_success(ok);
    EXPECT_EQ(ok.body, "{\"success\":true}");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.headers.get("Content-Type"), "application/json");

    // The text holds a double quote, a line feed, a backslash and angle brackets, which would
    // break the JSON or be expected in escaped form if copied in unchanged.
    const std::string error = "Violation of PRIMARY KEY constraint \"PK_X\".\nPath C:\\db <x>";
    http::Response failed;
    web::formatted_failure(failed, error);
    EXPECT_EQ(failed.body,
              "{\"success\":false, \"message\":\"Violation of PRIMARY KEY constraint \\\"PK_X\\\".\\nPath "
              "C:\\\\db \\u003cx\\u003e\"}");
    EXPECT_EQ(nlohmann::json::parse(failed.body)["message"], error);

    http::Response prepare;
    // The caller hands over the bare error; the function itself puts "Prepare failed: " in front,
    // inside the same JSON string.
    web::formatted_prepare_failure(prepare, "no such table: \"T\"");
    EXPECT_EQ(prepare.body, "{\"success\":false, \"message\":\"Prepare failed: no such table: \\\"T\\\"\"}");
    EXPECT_EQ(prepare.headers.get("Content-Type"), "application/json");

    // The guard's reply adds to what was written and changes nothing else.
    http::Response panic;
    // A status and half a body stand for a handler that was interrupted while answering. The panic
    // text is appended, so the result is no longer one JSON document, and no content type is
    // claimed for it.
    panic.status = 202;
    panic.body = "partial";
    web::formatted_panic(panic);
    EXPECT_EQ(panic.body, "partial{\"success\":false, \"message\":\"Internal Server Panic\"}");
    EXPECT_EQ(panic.status, 202);
    EXPECT_FALSE(panic.headers.has("Content-Type"));
}

// The two success replies are not interchangeable: the formatted one puts status first and has no
// newline, the other puts filename first and ends with one.
TEST(Reply, PictureUploadShapes) {
    http::Response formatted;
    web::picture_upload_formatted(formatted, "pd_HON_002_F01_NF110_Wave_110i.JPG");
    EXPECT_EQ(formatted.body, "{\"status\":\"success\", \"filename\":\"pd_HON_002_F01_NF110_Wave_110i.JPG\"}");
    EXPECT_EQ(formatted.headers.get("Content-Type"), "application/json");

    http::Response weird;
    // Only the decoded name is compared here, so the test leaves open how the ampersand is
    // written, as long as the JSON stays valid.
    web::picture_upload_formatted(weird, "pd_\"x\"&.png");
    EXPECT_EQ(nlohmann::json::parse(weird.body)["filename"], "pd_\"x\"&.png");

    http::Response success;
    web::picture_upload_success(success, "promo_15_1700000000.png");
    EXPECT_EQ(success.body, "{\"filename\":\"promo_15_1700000000.png\",\"status\":\"success\"}\n");
    EXPECT_EQ(success.status, 200);

    http::Response error;
    web::picture_upload_error(error, "Database update failed");
    EXPECT_EQ(error.body, "{\"message\":\"Database update failed\",\"status\":\"error\"}\n");
    EXPECT_EQ(error.headers.get("Content-Type"), "application/json");
}

TEST(Reply, PlainErrorIsTheServersForm) {
    http::Response res;
    // The JSON type is set first to show that plain_error replaces it with text/plain instead of
    // keeping what it finds.
    web::set_json_content_type(res);
    web::plain_error(res, 400, "Missing required fields");
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body, "Missing required fields\n");
    EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(res.headers.get("X-Content-Type-Options"), "nosniff");
}

}  // namespace

namespace {

// What a wrapper learns from an endpoint's answer: the success forms succeed, every
// failure form fails, also one that looks like success at first.
TEST(Reply, OnlyTheSuccessFormsReportSuccess) {
    using Write = void (*)(http::Response&);
    struct Case {
        const char* what;
        Write write;
        bool success;
    };
    const Case cases[] = {
        {"formatted success", [](http::Response& r) { web::formatted_success(r); }, true},
        {"outcome true", [](http::Response& r) { web::outcome(r, true); }, true},
        {"product picture stored", [](http::Response& r) { web::picture_upload_formatted(r, "pd_a.png"); }, true},
        {"promotion picture stored", [](http::Response& r) { web::picture_upload_success(r, "promo_1.png"); }, true},
        {"outcome false", [](http::Response& r) { web::outcome(r, false, "Database is locked"); }, false},
        {"formatted failure", [](http::Response& r) { web::formatted_failure(r, "constraint failed"); }, false},
        {"prepare failure", [](http::Response& r) { web::formatted_prepare_failure(r, "no such table"); }, false},
        {"picture error", [](http::Response& r) { web::picture_upload_error(r, "Database update failed"); }, false},
        {"401", [](http::Response& r) { web::plain_error(r, 401, "Unauthorized"); }, false},
        {"400", [](http::Response& r) { web::plain_error(r, 400, "Missing required fields"); }, false},
        {"405 as JSON", [](http::Response& r) { web::outcome(r, false, "Method not allowed", 405); }, false},
        {"success then a panic",
         [](http::Response& r) {
             // The body becomes two objects back to back, {"success":true}{"success":false, ...}.
             // A check that looked only at how the body begins would call this a success.
             web::formatted_success(r);
             web::formatted_panic(r);
         },
         false},
        {"success with another status", [](http::Response& r) { web::outcome(r, true, std::nullopt, 500); }, false},
        {"a success text that is no object",
         [](http::Response& r) {
             // Valid JSON with status 200 that holds both the word and the value true, but in an
             // array. The check has to find a success member in an object, not just matching text.
             r.body = R"(["success", true])";
         },
         false},
        {"nothing written", [](http::Response&) {}, false},
    };
    for (const Case& c : cases) {
        http::Response response;
        c.write(response);
        // The row that writes nothing gets here with an empty body, so reports_success must answer
        // false for text that does not parse. The body is printed because the label alone would
        // not explain a mismatch.
        EXPECT_EQ(web::reports_success(response), c.success) << c.what << ": " << response.body;
    }
}

}  // namespace
