// The product type of catalogue models: one model from trimmed form values, or one type
// for many models from a JSON list, all or none; a first type also shows the model.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue_admin/bulk_requests.hpp"
#include "catalogue_site.hpp"
#include "json/reader.hpp"

namespace catalogue_admin_testing {
namespace {

using Strings = std::vector<std::string>;

// Sends product types to the single and the bulk endpoint and reads the model table back to see
// what was stored. GoogleTest builds a new fixture for each test, so tests share no rows; those
// that need existing rows add them with given(), which keeps them out of writes(). The two
// endpoints differ in what the tests must expect: the single one trims the type code and refuses
// blank values, while the bulk one stores the code as received and accepts entries with a missing
// key part.
class ProductType : public CatalogueSite {};

TEST_F(ProductType, TheSingleEndpointTrimsItsValuesAndShowsOnlyANewModel) {
    struct Case {
        const char* what;
        const char* existing;  // SQL values of a row already there, or nullptr
        HeaderList fields;
        Strings rows;
    } const cases[] = {
        {"a first type inserts the trimmed key and shows the model", nullptr,
         {{"tech", " NF110\t"}, {"brand", "HON\u00a0"}, {"serie", "\n002"}, {"fml", " F01 "}, {"pt_no", " A "}},
         {"NF110|HON|002|A|O|∅"}},
        {"a hidden model stays hidden", "('NF110', 'HON', '002', NULL, 'C', 'nf.jpg')",
         {{"tech", "NF110 "}, {"brand", "HON"}, {"serie", "002"}, {"fml", "F01"}, {"pt_no", "MN-S"}},
         {"NF110|HON|002|MN-S|C|nf.jpg"}},
        {"a stored key with a trailing blank is updated, not duplicated", "('NF110  ', 'HON', '002', 'B', 'O', NULL)",
         {{"tech", "NF110"}, {"brand", "HON"}, {"serie", "002"}, {"fml", "F01"}, {"pt_no", "A"}},
         {"NF110  |HON|002|A|O|∅"}},
    };
    // Trimming covers the no-break space as well as blanks, tabs and line breaks. In the last case
    // the stored key "NF110  " matches the sent "NF110": the row gets its new type and keeps its
    // key with the blanks, where a second row would show that the match had failed.
    for (const auto& c : cases) {
        // Without this, a row from the previous case would turn the next insert into an update.
        site_.db().run("DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE");
        if (c.existing) given(std::string("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ") + c.existing);
        Reply r = post_form("/api/update_product_type", c.fields);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_EQ(r.body, "{\"success\":true}") << c.what;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.what;
        EXPECT_EQ(models(), c.rows) << c.what;
    }
}

TEST_F(ProductType, TheSingleEndpointRefusesAValueThatIsMissingOrOnlyWhiteSpace) {
    const HeaderList complete = {{"tech", "NF110"}, {"brand", "HON"}, {"serie", "002"}, {"fml", "F01"}, {"pt_no", "A"}};
    // Each of the five values is tested twice, once as white space and once left out, with the
    // other four complete, so the refusal can come only from that value. This includes fml, which
    // the model table does not store.
    for (std::size_t i = 0; i < complete.size(); ++i) {
        HeaderList blank = complete;
        // U+3000, the ideographic space, has to count as white space too.
        blank[i].second = " \t\u3000";
        HeaderList left_out = complete;
        left_out.erase(left_out.begin() + static_cast<std::ptrdiff_t>(i));
        for (const HeaderList& fields : {blank, left_out}) {
            Reply r = post_form("/api/update_product_type", fields);
            EXPECT_EQ(r.status, 400) << complete[i].first;
            EXPECT_EQ(r.body, "Missing required parameters\n") << complete[i].first;
        }
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(ProductType, TheSingleEndpointAnswersADatabaseFailureWithItsText) {
    fail_models_when("PRODUCT_TECHNAME", "BAD");
    Reply r = post_form("/api/update_product_type",
                        {{"tech", "BAD"}, {"brand", "HON"}, {"serie", "002"}, {"fml", "F01"}, {"pt_no", "A"}});
    EXPECT_EQ(r.status, 200);
    // The quotes in the trigger's text arrive escaped; unescaped they would end the message early
    // and break the JSON. The status stays 200, so a client has to look at success.
    EXPECT_EQ(r.body, R"({"success":false, "message":"boom \"quoted\""})");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // The failed upsert is undone together with its entry in the write count.
    EXPECT_TRUE(writes().empty());
}

TEST_F(ProductType, TheBulkEndpointStoresTheCodeAsReceivedForEveryEntry) {
    given("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('PCX160', 'HON', '002', 'S', 'C', NULL)");
    // Entries are trimmed, not checked and not de-duplicated; the code keeps its blank.
    Reply r = post_json("/api/bulk_update_product_type",
                        R"({"pt_no":" A","products":[)"
                        R"({"tech":" NF110 ","brand":"HON\t","serie":"002","fml":"F01"},)"
                        R"({"TECH":"PCX160","Brand":"HON","SERIE":"002 "},)"
                        R"({"tech":"NF110","brand":"HON","serie":"002"},)"
                        R"({"brand":"HON","serie":"002"}]})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\"success\":true}");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // The hidden PCX160 keeps its C while the new models get O. Its entry spells the names "TECH",
    // "Brand" and "SERIE", so names are matched without regard to case. The entry without tech is
    // stored under an empty model code.
    EXPECT_EQ(models(), (Strings{"PCX160|HON|002| A|C|∅", "NF110|HON|002| A|O|∅", "|HON|002| A|O|∅"}));
    // Four entries make four writes, in the order of the request: the first NF110 inserts the row
    // and the repeated one updates it.
    EXPECT_EQ(writes(), (Strings{"model insert NF110", "model update PCX160", "model update NF110", "model insert "}));
}

TEST_F(ProductType, ABulkRequestWhoseThirdEntryFailsChangesNothing) {
    given("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('NF110', 'HON', '002', 'B', 'O', NULL)");
    const std::string too_long(51, 'X');  // one more than the column holds
    // The two entries before the long one are good, an update and an insert, so the test fails if
    // either is kept after the error.
    Reply r = post_json("/api/bulk_update_product_type",
                        R"({"pt_no":"A","products":[{"tech":"NF110","brand":"HON","serie":"002"},)"
                        R"({"tech":"PCX160","brand":"HON","serie":"002"},)"
                        R"({"tech":")" + too_long + R"(","brand":"HON","serie":"002"}]})");
    EXPECT_EQ(r.status, 200);
    // SQL Server's words, which the embedded database's width check uses too.
    const std::string error = "String or binary data would be truncated in table 'CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE', "
                              "column 'PRODUCT_TECHNAME'.";
    // Comparing parsed values checks the content whatever the spacing; the next check then pins
    // the exact beginning, with its blank after the comma.
    EXPECT_EQ(nlohmann::json::parse(r.body), (nlohmann::json{{"success", false}, {"message", error}})) << r.body;
    EXPECT_TRUE(r.body.starts_with(R"({"success":false, "message":")")) << r.body;
    EXPECT_EQ(models(), Strings{"NF110|HON|002|B|O|∅"});
    EXPECT_TRUE(writes().empty());
}

TEST_F(ProductType, BulkRequestsThatAreNotJsonOrLackTheCodeOrEntriesAreRefused) {
    struct Case {
        const char* body;
        const char* reply;  // nullptr: "Invalid request: " and the reader's text
    } const cases[] = {
        {"pt_no=A", nullptr},
        {R"({"pt_no":7,"products":[{"tech":"NF110","brand":"HON","serie":"002"}]})", nullptr},
        {R"({"pt_no":"A","products":[{"tech":["NF110"]}]})", nullptr},
        {R"({"pt_no":"","products":[{"tech":"NF110","brand":"HON","serie":"002"}]})", "Missing required parameters\n"},
        {R"({"products":[{"tech":"NF110","brand":"HON","serie":"002"}]})", "Missing required parameters\n"},
        {R"({"pt_no":"A","products":[]})", "Missing required parameters\n"},
        {R"({"pt_no":"A"})", "Missing required parameters\n"},
    };
    // The first three bodies fail in the JSON reader: no JSON at all, a number as the code, a list
    // as a model code. The others can be read but have an empty or absent code or list.
    for (const auto& c : cases) {
        Reply r = post_json("/api/bulk_update_product_type", c.body);
        EXPECT_EQ(r.status, 400) << c.body;
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        if (c.reply) {
            EXPECT_EQ(r.body, c.reply) << c.body;
            continue;
        }
        const std::string prefix = "Invalid request: ";
        // Must hold before the text is cut out below: with a body shorter than the prefix, substr
        // would throw.
        ASSERT_TRUE(r.body.starts_with(prefix) && r.body.ends_with("\n")) << r.body;
        // Drops the prefix and the final line break, which is the 1 subtracted.
        const std::string error = r.body.substr(prefix.size(), r.body.size() - prefix.size() - 1);
        // What the JSON reader found wrong with the body.
        EXPECT_FALSE(error.empty()) << c.body;
        // The expected text comes from running the same reader on the same body, so a change in
        // the reader's wording does not break this test.
        EXPECT_EQ(error, json::read<catalogue_admin::BulkProductTypeReq>(c.body).error) << c.body;
    }
    EXPECT_TRUE(writes().empty());
}

}  // namespace
}  // namespace catalogue_admin_testing
