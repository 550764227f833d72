// Database failures of the catalogue endpoints that need no trigger: a database that
// cannot be reached (every transaction fails to begin) and a statement that cannot be
// prepared.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue_site.hpp"
#include "test_picture.hpp"

namespace catalogue_admin_testing {
namespace {

using Strings = std::vector<std::string>;

// Sends valid requests to the catalogue endpoints while their database is broken, and checks the
// shape of the error replies. Both tests first damage the database through the fixture, then walk
// a table of cases, posting a body and comparing the reply with the text expected for that
// endpoint. The order matters: the server starts with the first request, so the App's pool has to
// be replaced before any post.
class Failures : public CatalogueSite {};

TEST_F(Failures, AnUnreachableDatabaseIsAnsweredInEachEndpointsForm) {
    unreachable_database();
    // The form is complete and carries a decodable PNG, so the upload gets past its file, value
    // and picture checks and fails at the database, which is the failure under test.
    MultipartBuilder picture;
    picture.field("brand", "HON").field("serie", "002").field("fml", "F01").field("tech", "NF110");
    picture.file("image", "car.jpg", testing_support::test_png("picture bytes"));
    struct Case {
        const char* path;
        std::string content_type;
        std::string body;
        int status;
        const char* body_prefix;  // then the error text and the rest of the form
    } const cases[] = {
        {"/api/update_family_status", "application/x-www-form-urlencoded",
         "BRAND_NO=HON&FML_NO=F01&SERIE_NO=002&NEW_STATUS=C", 200, R"({"message":")"},
        {"/api/update_model_status", "application/x-www-form-urlencoded",
         "BRAND_NO=HON&FML_NO=F01&PRODUCT_TECHNAME=NF110&SERIE_NO=002&NEW_STATUS=C", 200, R"({"message":")"},
        {"/api/bulk_update_family_status", "application/json",
         R"({"status":"C","products":[{"brand":"HON","fml":"F01","serie":"002"}]})", 200,
         R"({"success":false, "message":")"},
        {"/api/bulk_update_model_status", "application/json",
         R"({"status":"C","products":[{"brand":"HON","tech":"NF110","serie":"002"}]})", 200,
         R"({"success":false, "message":")"},
        {"/api/update_product_type", "application/x-www-form-urlencoded",
         "tech=NF110&brand=HON&serie=002&fml=F01&pt_no=A", 200, R"({"success":false, "message":")"},
        {"/api/bulk_update_product_type", "application/json",
         R"({"pt_no":"A","products":[{"tech":"NF110","brand":"HON","serie":"002"}]})", 200,
         R"({"success":false, "message":")"},
        {"/api/upload_product_image", picture.content_type(), picture.body(), 500, "Database update failed"},
    };
    // The wording of the connection error is left open: the table fixes the status and the start
    // of the body, and the rest is checked by parsing.
    for (const auto& c : cases) {
        Reply r = post(c.path, c.content_type, c.body, site_.logged_in());
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_TRUE(r.body.starts_with(c.body_prefix)) << c.path << ": " << r.body;
        // The JSON endpoints report the failure with status 200 and success false. Where the
        // prefix begins with "message", parsing is what proves that success is in the reply too.
        // The upload answers 500 in plain text, which would not parse as JSON.
        if (c.status == 200) {
            auto reply = nlohmann::json::parse(r.body);
            EXPECT_EQ(reply.at("success"), false) << c.path;
            EXPECT_FALSE(reply.at("message").get<std::string>().empty()) << c.path;
        }
    }
}

TEST_F(Failures, AStatementThatCannotBePreparedEndsTheBulkRequest) {
    drop_table("NEWPXR_PRODUCTDATAUPDATE");
    drop_table("NEWPXR_PRODUCTDATAUPDATE_FML");
    // This text is a prefix of missing_family, so the replies below are compared whole; a check of
    // the beginning alone would accept the family table's error where the model table's is
    // expected.
    const std::string missing_model = "no such table: CONFIG.NEWPXR_PRODUCTDATAUPDATE";
    const std::string missing_family = "no such table: CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML";
    struct Case {
        const char* path;
        const char* body;
        std::string reply;
    } const cases[] = {
        {"/api/bulk_update_family_status", R"({"status":"C","products":[{"brand":"HON","fml":"F01","serie":"002"}]})",
         R"({"success":false, "message":"Prepare failed: )" + missing_family + "\"}"},
        {"/api/bulk_update_model_status", R"({"status":"C","products":[{"brand":"HON","tech":"NF110","serie":"002"}]})",
         R"({"success":false, "message":"Prepare failed: )" + missing_model + "\"}"},
        // The product type endpoint reports it without the "Prepare failed" words.
        {"/api/bulk_update_product_type", R"({"pt_no":"A","products":[{"tech":"NF110","brand":"HON","serie":"002"}]})",
         R"({"success":false, "message":")" + missing_model + "\"}"},
    };
    for (const auto& c : cases) {
        Reply r = post_json(c.path, c.body);
        EXPECT_EQ(r.status, 200) << c.path;
        // The comparison covers the entire body, including the blank after the comma and the
        // closing quote and brace that follow the database's text.
        EXPECT_EQ(r.body, c.reply) << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.path;
    }
    // The prepared statement's transaction has let go of the database: a write elsewhere
    // goes through at once.
    ASSERT_TRUE(site_.db().pool()->exec("", "INSERT INTO CONFIG.NEWPXR_PRODUCT_TYPE (PT_NO, PT_NAME) VALUES ('Q', 'q')")
                    .ok());
}

}  // namespace
}  // namespace catalogue_admin_testing
