// Which families and models the public catalogue shows: the single endpoints on form
// fields, the bulk endpoints on JSON lists, all or none, with their replies and the rows
// they leave.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "catalogue_site.hpp"
#include "log/log.hpp"

namespace catalogue_admin_testing {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to CatalogueSite but a suite name. The tests use its requests (post_form,
// post_json), its row readers (families, models) and writes(), the list of writes that took
// effect.
class Visibility : public CatalogueSite {};

TEST_F(Visibility, TheFamilyEndpointStoresTheStatusAsSentMatchingKeysWithoutTrailingBlanks) {
    // In the second case the blanks are on opposite sides: the stored brand has them and the
    // request's family code has them. The last case sends a leading blank and a Thai word as
    // status, which shows that matching ignores trailing blanks but storing changes nothing.
    struct Case {
        const char* what;
        const char* existing;  // SQL values of a row already there, or nullptr
        HeaderList fields;
        Strings rows;
    } const cases[] = {
        {"first write inserts", nullptr,
         {{"BRAND_NO", "HON"}, {"FML_NO", "F01"}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}},
         {"HON|F01|002|C"}},
        {"trailing blanks on either side update the row", "('HON  ', 'F01', '002', 'O')",
         {{"BRAND_NO", "HON"}, {"FML_NO", "F01 "}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}},
         {"HON  |F01|002|C"}},
        {"values are not trimmed and any status is kept", nullptr,
         {{"BRAND_NO", " HON "}, {"FML_NO", "F01"}, {"SERIE_NO", "002"}, {"NEW_STATUS", "ซ่อน"}},
         {" HON |F01|002|ซ่อน"}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty family table, since the rows of the case before share the
        // same key and would turn a first write into an update.
        site_.db().run("DELETE FROM CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML");
        if (c.existing) given(std::string("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML VALUES ") + c.existing);
        Reply r = post_form("/api/update_family_status", c.fields);
        EXPECT_EQ(r.status, 200) << c.what;
        // The single endpoints end their JSON with a newline and the bulk endpoints don't. Bodies
        // are compared byte for byte, so a change to either shows up.
        EXPECT_EQ(r.body, "{\"success\":true}\n") << c.what;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.what;
        // After an update the key is still the stored one: "HON  " keeps its two blanks although
        // the request said "HON", and "F01 " from the request isn't taken over.
        EXPECT_EQ(families(), c.rows) << c.what;
    }
    EXPECT_TRUE(models().empty());
}

TEST_F(Visibility, TheModelEndpointKeysOnTechnicalNameBrandAndSeriesAndTouchesNothingElse) {
    // The values follow the column order: technical name, brand, series, type, status, picture.
    // The blank after PCX160 makes the first request match by trimmed key.
    given("INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('PCX160 ', 'HON', '002', 'S', 'O', 'pcx.jpg')");
    HeaderList existing = {{"BRAND_NO", "HON"}, {"FML_NO", "F09"}, {"PRODUCT_TECHNAME", "PCX160"},
                           {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}};
    HeaderList fresh = {{"BRAND_NO", "HON"}, {"FML_NO", "F01"}, {"PRODUCT_TECHNAME", "NF110"},
                        {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}};
    // The first request finds the row and may change only O to C, keeping type S and pcx.jpg. The
    // second finds none and inserts, with "∅" standing for NULL in the rows read back.
    for (const auto& fields : {existing, fresh}) {
        Reply r = post_form("/api/update_model_status", fields);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "{\"success\":true}\n");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
    }
    // The family code is not stored; a new row has no type and no picture.
    EXPECT_EQ(models(), (Strings{"PCX160 |HON|002|S|C|pcx.jpg", "NF110|HON|002|∅|C|∅"}));
    EXPECT_TRUE(families().empty());
}

TEST_F(Visibility, TheSingleEndpointsRefuseAnEmptyOrMissingField) {
    const HeaderList family = {{"BRAND_NO", "HON"}, {"FML_NO", "F01"}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}};
    const HeaderList model = {{"BRAND_NO", "HON"}, {"FML_NO", "F01"}, {"PRODUCT_TECHNAME", "NF110"},
                              {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}};
    // Deducing std::pair from the literals turns both paths into const char*. The list needs one
    // element type, and the two paths differ in length as arrays.
    for (const auto& [path, complete] : {std::pair{"/api/update_family_status", family},
                                         std::pair{"/api/update_model_status", model}}) {
        // Each field in turn is sent empty and then left out, with all others intact, so a check
        // that forgot one field would let exactly that request through. That makes 8 requests for
        // families and 10 for models. FML_NO is required for a model too, although it is never
        // stored.
        for (std::size_t i = 0; i < complete.size(); ++i) {
            HeaderList emptied = complete;
            emptied[i].second = "";
            HeaderList left_out = complete;
            left_out.erase(left_out.begin() + static_cast<std::ptrdiff_t>(i));
            for (const HeaderList& fields : {emptied, left_out}) {
                Reply r = post_form(path, fields);
                EXPECT_EQ(r.status, 400) << path << " " << complete[i].first;
                EXPECT_EQ(r.body, "Missing required fields\n") << path << " " << complete[i].first;
                EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
            }
        }
    }
    // Asked once at the end, this covers all 18 refusals: none of them reached the tables.
    EXPECT_TRUE(writes().empty());
}

TEST_F(Visibility, TheSingleEndpointsAnswerADatabaseFailureWithItsText) {
    // From here a write whose key holds BAD fails in the database, so the requests pass validation
    // and the error comes from the statement itself.
    fail_families_when("FML_NO", "BAD");
    fail_models_when("PRODUCT_TECHNAME", "BAD");
    struct Case {
        const char* path;
        HeaderList fields;
    } const cases[] = {
        {"/api/update_family_status",
         {{"BRAND_NO", "HON"}, {"FML_NO", "BAD"}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}}},
        {"/api/update_model_status",
         {{"BRAND_NO", "HON"}, {"FML_NO", "F01"}, {"PRODUCT_TECHNAME", "BAD"}, {"SERIE_NO", "002"}, {"NEW_STATUS", "C"}}},
    };
    for (const auto& c : cases) {
        Reply r = post_form(c.path, c.fields);
        EXPECT_EQ(r.status, 200) << c.path;
        // A database failure still answers 200, so a client has to read "success" and not the
        // status. The error text contains quotation marks, which breaks the JSON if the reply is
        // put together without escaping.
        EXPECT_EQ(r.body, "{\"message\":\"boom \\\"quoted\\\"\",\"success\":false}\n") << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json");
    }
    EXPECT_TRUE(writes().empty());
}

// Three entries: two identical, the third differing only by a trailing blank in "serie".
constexpr const char* kRepeatedEntries =
    R"({"status":"C","products":[)"
    R"({"brand":"HON","fml":"F01","tech":"NF110","serie":"002"},)"
    R"({"brand":"HON","fml":"F01","tech":"NF110","serie":"002"},)"
    R"({"brand":"HON","fml":"F01","tech":"NF110","serie":"002 "}]})";

TEST_F(Visibility, BulkFamiliesWriteEachExactKeyOnceAndModelsEveryEntry) {
    struct Case {
        const char* path;
        Strings writes;
        Strings families;
        Strings models;
    } const cases[] = {
        // The trailing blank makes another key: a second statement, which updates the same row.
        {"/api/bulk_update_family_status", {"family insert F01", "family update F01"}, {"HON|F01|002|C"}, {}},
        // No de-duplication; the technical name is the first key column.
        {"/api/bulk_update_model_status", {"model insert NF110", "model update NF110", "model update NF110"}, {},
         {"NF110|HON|002|∅|C|∅"}},
    };
    // The tables aren't cleared between the two requests. Each endpoint writes its own table, so
    // the rows can be compared after the loop.
    for (const auto& c : cases) {
        Reply r = post_json(c.path, kRepeatedEntries);
        EXPECT_EQ(r.status, 200) << c.path;
        EXPECT_EQ(r.body, "{\"success\":true}") << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.path;
    }
    // Three entries went to each endpoint, giving two family statements and three model statements
    // in the order sent. The rows alone couldn't show this, since repeated updates leave the same
    // result as one.
    EXPECT_EQ(writes(), (Strings{"family insert F01", "family update F01", "model insert NF110", "model update NF110",
                                 "model update NF110"}));
    // Each table is held against the case that writes it: families against the first, models
    // against the second.
    EXPECT_EQ(families(), cases[0].families);
    EXPECT_EQ(models(), cases[1].models);
}

TEST_F(Visibility, BulkRequestsReadKeysInAnyCaseAndOnlyTheFirstJsonValue) {
    Reply family = post_json("/api/bulk_update_family_status",
                             R"({"STATUS":"O","Products":[{"BRAND":"YMH","Fml":"F02","SERIE":"039"}]} trailing words)");
    // STATUS, Products and Fml are accepted in any mix of cases, and the words after the closing
    // brace don't make the body invalid.
    EXPECT_EQ(family.body, "{\"success\":true}");
    // Entries with only brand and series are accepted: the missing codes are stored empty.
    Reply model = post_json("/api/bulk_update_model_status",
                            R"({"status":"O","products":[{"brand":"YMH","serie":"039","colour":"red"}]})");
    EXPECT_EQ(model.body, "{\"success\":true}");
    EXPECT_EQ(families(), Strings{"YMH|F02|039|O"});
    // The line begins with "|" because the missing technical name is stored as an empty text; a
    // NULL would show as "∅". The unknown key "colour" is ignored.
    EXPECT_EQ(models(), Strings{"|YMH|039|∅|O|∅"});
}

TEST_F(Visibility, ABulkRequestWhoseSecondEntryFailsChangesNothing) {
    fail_families_when("FML_NO", "BAD");
    fail_models_when("PRODUCT_TECHNAME", "BAD");
    // These rows are set up with status O and aren't counted by writes(), which is expected to be
    // empty at the end.
    given(
        "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE_FML VALUES ('HON', 'F01', '002', 'O');"
        "INSERT INTO CONFIG.NEWPXR_PRODUCTDATAUPDATE VALUES ('NF110', 'HON', '002', NULL, 'O', NULL);");
    // In both bodies the failing entry is in the middle. The first has already changed its row
    // when the failure comes, and the third would show up if the batch went on after an error.
    struct Case {
        const char* path;
        const char* body;
    } const cases[] = {
        {"/api/bulk_update_family_status",
         R"({"status":"C","products":[{"brand":"HON","fml":"F01","serie":"002"},)"
         R"({"brand":"HON","fml":"BAD","serie":"002"},{"brand":"HON","fml":"F03","serie":"002"}]})"},
        {"/api/bulk_update_model_status",
         R"({"status":"C","products":[{"brand":"HON","tech":"NF110","serie":"002"},)"
         R"({"brand":"HON","tech":"BAD","serie":"002"},{"brand":"HON","tech":"PCX160","serie":"002"}]})"},
    };
    for (const auto& c : cases) {
        Reply r = post_json(c.path, c.body);
        EXPECT_EQ(r.status, 200) << c.path;
        // This reply has "success" first and a blank after the comma, unlike the single endpoints'
        // form, and the exact text is checked.
        EXPECT_EQ(r.body, R"({"success":false, "message":"boom \"quoted\""})") << c.path;
        // Parsing the body as well proves that the escaped quotes give back the original error
        // text.
        EXPECT_EQ(nlohmann::json::parse(r.body).at("message"), kQuotedError) << c.path;
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.path;
    }
    // The first entry had set C before the second failed, so finding O again means the whole batch
    // was undone.
    EXPECT_EQ(families(), Strings{"HON|F01|002|O"});
    EXPECT_EQ(models(), Strings{"NF110|HON|002|∅|O|∅"});
    EXPECT_TRUE(writes().empty());
    // Nothing still holds the database: the next request writes.
    EXPECT_EQ(post_json("/api/bulk_update_family_status",
                        R"({"status":"C","products":[{"brand":"HON","fml":"F01","serie":"002"}]})")
                  .body,
              "{\"success\":true}");
    EXPECT_EQ(families(), Strings{"HON|F01|002|C"});
}

TEST_F(Visibility, BulkRequestsWithoutAStatusOrEntriesOrValidJsonAreRefused) {
    // The form is checked before the content. A body that doesn't parse, or has a number as status
    // or something other than a list of objects as products, is "Invalid request". A well-formed
    // body with the status or the entries absent or empty is "Missing parameters".
    struct Case {
        const char* body;
        const char* reply;
    } const cases[] = {
        {"status=C", "Invalid request\n"},
        {"", "Invalid request\n"},
        {R"({"status":"C","products":[{"brand":"HON"})", "Invalid request\n"},  // cut short
        {R"({"status":1,"products":[{"brand":"HON","serie":"002"}]})", "Invalid request\n"},
        {R"({"status":"C","products":["HON"]})", "Invalid request\n"},
        {R"({"status":"C","products":{"brand":"HON"}})", "Invalid request\n"},
        {R"({"status":"C","products":[]})", "Missing parameters\n"},
        {R"({"status":"C"})", "Missing parameters\n"},
        {R"({"products":[{"brand":"HON","fml":"F01","tech":"NF110","serie":"002"}]})", "Missing parameters\n"},
        {R"({"status":"","products":[{"brand":"HON","fml":"F01","tech":"NF110","serie":"002"}]})",
         "Missing parameters\n"},
    };
    // Both endpoints share these rules, so all ten bodies go to each. The entries carry both "fml"
    // and "tech" where they matter, so that only the fault under test can cause the refusal.
    for (const char* path : {"/api/bulk_update_family_status", "/api/bulk_update_model_status"}) {
        for (const auto& c : cases) {
            Reply r = post_json(path, c.body);
            EXPECT_EQ(r.status, 400) << path << " " << c.body;
            EXPECT_EQ(r.body, c.reply) << path << " " << c.body;
            EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        }
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(Visibility, TheGuardAnswersAnUnexpectedFailureAfterTheBatchRolledBack) {
    // The second entry's turn raises what a bad index raises.
    probe_ = [](std::size_t entry) {
        // Entries are counted from 0, so the first is written before this throws std::out_of_range
        // from an empty vector. The cast to void marks the unused result as intended.
        if (entry == 1) (void)std::vector<int>{}.at(entry);
    };
    const char* body =
        R"({"status":"C","products":[{"brand":"HON","fml":"F01","tech":"NF110","serie":"002"},)"
        R"({"brand":"HON","fml":"F02","tech":"PCX160","serie":"002"}]})";
    struct Case {
        std::string_view path;
        const char* line;
    } const cases[] = {
        {kProbedFamilies, "🔥 Panic in bulk_update_family_status: "},
        {kProbedModels, "🔥 Panic in bulk_update_model_status: "},
    };
    for (const auto& c : cases) {
        // A new capture for each request keeps the first endpoint's lines out of the search for
        // the second's.
        logging::Capture log;
        Reply r = post_json(c.path, body);
        EXPECT_EQ(r.status, 200) << c.path;
        // The client gets a fixed text, with the exception's own message left to the log. The
        // status is 200 here too.
        EXPECT_EQ(r.body, R"({"success":false, "message":"Internal Server Panic"})") << c.path;
        // The guard's line, which operators read, names the endpoint and the failure.
        const Strings lines = log.lines();
        // Only the start of the line is fixed. What follows is the exception's text, which the C++
        // standard leaves to the library, hence the loose search for "range" below.
        auto panic = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(c.line); });
        // This has to be fatal, because the next check dereferences the iterator and end() can't
        // be dereferenced.
        ASSERT_NE(panic, lines.end()) << log.joined();
        EXPECT_NE(panic->find("range"), std::string::npos) << *panic;
    }
    // The first entry of each request was written and then rolled back.
    EXPECT_TRUE(writes().empty());
    // With the probe gone, the same route and body must succeed, which shows that the failed batch
    // left no open transaction behind. Both models are then inserted as new rows, so nothing of
    // the first attempt had stayed.
    probe_ = nullptr;
    EXPECT_EQ(post_json(kProbedModels, body).body, "{\"success\":true}");
    EXPECT_EQ(models(), (Strings{"NF110|HON|002|∅|C|∅", "PCX160|HON|002|∅|C|∅"}));
}

}  // namespace
}  // namespace catalogue_admin_testing
