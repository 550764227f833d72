// The product review endpoints through HTTP: what they store, what they answer, and what
// they refuse.
#include <gtest/gtest.h>

#include "reviews_site.hpp"

using namespace reviews_testing;
using testing_support::MultipartBuilder;

namespace {

// Replies are compared byte for byte, so the Thai wording and the shape that outcome_body builds
// are both part of what the tests pin down. A changed message in an endpoint has to be changed
// here too.
const std::string kSaved = outcome_body(true, "บันทึกข้อมูลรีวิวเสร็จเรียบร้อยแล้ว");
const std::string kUpdated = outcome_body(true, "แก้ไขข้อมูลเรียบร้อยแล้ว");
// Successful deletes and status changes carry no message, unlike save and update. The newline at
// the end belongs to the expected body.
const std::string kSuccessOnly = "{\"success\":true}\n";

// Author, date and time must come from the session and the clock, even when the form names a user
// itself. In the first case US_NAME is "intruder", yet the stored row has to say somchai.
TEST(ReviewSave, StoresTheFormWithTheSessionsUserAndTheServersClock) {
    // Built before the table because the cases copy its content type and body. It leaves out
    // PR_URL and PR_TYPE, which are expected back as empty strings, not as "<NULL>".
    MultipartBuilder multipart;
    multipart.field("PR_NAME", "  รีวิว PCX 160  ").field("PR_DETAIL", "ขับดี\nประหยัด").field("PR_STATUS", "C");
    struct Case {
        const char* what;
        std::string content_type;
        std::string body;
        std::vector<std::string> stored;  // name, detail, url, status, type
    } cases[] = {
        {"url-encoded, with a US_NAME of another user", "application/x-www-form-urlencoded",
         testing_support::form_encode({{"PR_NAME", "Wave 110i"},
                                       {"PR_DETAIL", "<b>A&B</b>"},
                                       {"PR_URL", "https://www.youtube.com/watch?v=abc"},
                                       {"PR_STATUS", "O"},
                                       {"PR_TYPE", "VR"},
                                       {"US_NAME", "intruder"}}),
         {"Wave 110i", "<b>A&B</b>", "https://www.youtube.com/watch?v=abc", "O", "VR"}},
        {"multipart, texts kept as sent", multipart.content_type(), multipart.body(),
         {"  รีวิว PCX 160  ", "ขับดี\nประหยัด", "", "C", ""}},
        {"an empty form", "application/x-www-form-urlencoded", "", {"", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReviewSite s;
        Reply r = s.site.client().post(kSave, c.content_type, c.body, s.site.logged_in());
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, kSaved);
        // The expected row follows the column order of rows(): id, the five form texts, author,
        // editor, date, time. The id is 1 in each case because each gets a fresh site with no
        // reviews added. The editor is "<NULL>" because a new review has not been edited yet.
        std::vector<std::string> row{"1"};
        row.insert(row.end(), c.stored.begin(), c.stored.end());
        row.insert(row.end(), {"somchai", "<NULL>", "2025-01-05", "14:05:09"});
        EXPECT_EQ(s.rows(), Table{row});
    }
}

TEST(ReviewSave, TakesDateAndTimeFromTheClockAtTheMomentOfSaving) {
    ReviewSite s;
    // The two saves are one second apart but fall in different years, and both go to the same
    // running site. A clock read once at start, or a date and time taken from different moments,
    // would show up in the second row. Midnight also checks the zero padding: "00:00:00".
    s.site.set_clock(testing_support::TestSite::local_time(2024, 12, 31, 23, 59, 59));
    s.post_form(kSave, {{"PR_NAME", "a"}});
    s.site.set_clock(testing_support::TestSite::local_time(2025, 1, 1, 0, 0, 0));
    s.post_form(kSave, {{"PR_NAME", "b"}});
    EXPECT_EQ(s.rows("SELECT PR_NAME, PR_DATE, PR_TIME FROM CONFIG.NEWPXR_PRODUCT_REVIEW ORDER BY PR_ID"),
              (Table{{"a", "2024-12-31", "23:59:59"}, {"b", "2025-01-01", "00:00:00"}}));
}

// Both form endpoints must give up before touching the table when the body cannot be parsed.
TEST(ReviewFormEndpoints, AnUnreadableFormBodyChangesNothing) {
    for (const std::string& path : {kSave, kUpdate}) {
        SCOPED_TRACE(path);
        ReviewSite s;
        s.add_reviews();
        const Table before = s.rows();
        // The part is cut off before the closing "--xyz--" line. PR_ID=1 in the query names an
        // existing review, so an update that carried on despite the broken body would have a row
        // to change, and the comparison with before would catch it.
        Reply r = s.site.client().post(path + "?PR_ID=1", "multipart/form-data; boundary=xyz",
                                       "--xyz\r\nContent-Disposition: form-data; name=\"PR_NAME\"\r\n\r\ncut off",
                                       s.site.logged_in());
        // A body that cannot be read is a 400 in plain text, whereas a readable form with
        // unacceptable values gets a 200 with a JSON failure.
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, "multipart body ended before its final boundary\n");
        EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(s.rows(), before);
    }
}

// The length limit for names counts UTF-16 units, not characters or bytes. 253 letters and the
// emoji make 253 + 2 = 255 units and fit, though they take 257 bytes in UTF-8. With 254 letters it
// is 256 units and refused, though that is just 255 characters. The link case is 17 characters of
// prefix plus 484, so 501, one over its limit.
TEST(ReviewFormEndpoints, TextsTheDatabaseCannotHoldAreRefusedInWordsStaffCanActOn) {
    const std::string emoji = "\U0001F3CD";  // a motorcycle: one character, two UTF-16 units
    struct Case {
        const char* what;
        HeaderList fields;
        const char* refusal;  // nullptr: stored
    } cases[] = {
        {"a name of 253 letters and an emoji (255 units)", {{"PR_NAME", std::string(253, 'r') + emoji}}, nullptr},
        {"a name of 254 letters and an emoji (256 units)", {{"PR_NAME", std::string(254, 'r') + emoji}},
         "ชื่อรีวิวยาวเกินไป (ไม่เกิน 255 ตัวอักษร)"},
        {"a link of 501 characters", {{"PR_URL", "https://youtu.be/" + std::string(484, 'u')}},
         "ลิงก์ของรีวิวยาวเกินไป (ไม่เกิน 500 ตัวอักษร)"},
        {"a type longer than its column", {{"PR_TYPE", std::string(21, 't')}}, "ประเภทของรีวิวไม่ถูกต้อง"},
        {"a name with bytes that are no UTF-8", {{"PR_NAME", "รีวิว\xff\xfe"}},
         "ข้อมูลที่ส่งมามีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ใหม่แล้วส่งอีกครั้ง"},
        {"a description with a lone surrogate", {{"PR_DETAIL", "\xed\xa0\x80"}},
         "ข้อมูลที่ส่งมามีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ใหม่แล้วส่งอีกครั้ง"},
    };
    for (const std::string& path : {kSave, kUpdate}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(path + ": " + c.what);
            ReviewSite s;
            s.add_reviews();
            const Table before = s.rows();
            // The case is const, so the id goes into a copy. Update needs it to find review 1;
            // save receives it as well and must still add a new row.
            HeaderList fields = c.fields;
            fields.push_back({"PR_ID", "1"});
            Reply r = s.post_form(path, fields);
            // Refusals are also answered with 200, so the body alone tells staff whether the text
            // was stored.
            EXPECT_EQ(r.status, 200);
            if (c.refusal) {
                EXPECT_EQ(r.body, outcome_body(false, c.refusal));
                EXPECT_EQ(s.rows(), before);
            } else {
                EXPECT_EQ(r.body, path == kSave ? kSaved : kUpdated);
                // Counting by name suits both paths: save adds a row with this name and update
                // renames review 1, so exactly one row matches either way. Matching the full text
                // also shows that the emoji came through whole.
                EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_PRODUCT_REVIEW WHERE PR_NAME = '" +
                                 std::string(253, 'r') + emoji + "'"),
                          (Table{{"1"}}));
            }
        }
    }
}

// In the name, the override U+202E and the isolate end U+2069 disappear, while the line separator
// U+2028 turns into a space, giving "รีวิว PCX". The description keeps its U+2028, so this
// cleaning must not be applied to it.
TEST(ReviewFormEndpoints, ATitleIsKeptWithoutDirectionControls) {
    ReviewSite s;
    EXPECT_EQ(s.post_form(kSave, {{"PR_NAME", "\u202Eรีวิว\u2028PCX\u2069"}, {"PR_DETAIL", "บรรทัด\u2028สอง"}}).body,
              kSaved);
    EXPECT_EQ(s.rows("SELECT PR_NAME, PR_DETAIL FROM CONFIG.NEWPXR_PRODUCT_REVIEW"),
              (Table{{"รีวิว PCX", "บรรทัด\u2028สอง"}}));
}

// The whole table is compared, which also proves that review 1 is untouched. In review 2 the
// author malee and the original date and time stay, and the session's user somchai goes into the
// editor column. The empty PR_DETAIL overwrites the old text; it does not mean "leave as is".
TEST(ReviewUpdate, ChangesTextsAndEditorButNeverAuthorDateOrTime) {
    ReviewSite s;
    s.add_reviews();
    Reply r = s.post_form(kUpdate, {{"PR_ID", "2"},
                                    {"PR_NAME", "สอง"},
                                    {"PR_DETAIL", ""},
                                    {"PR_URL", "https://youtu.be/new"},
                                    {"PR_STATUS", "O"},
                                    {"PR_TYPE", "NW"},
                                    {"US_NAME", "intruder"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, kUpdated);
    EXPECT_EQ(s.rows(),
              (Table{{"1", "one", "first", "https://youtu.be/one", "O", "VR", "malee", "<NULL>", "2024-12-01", "08:30:00"},
                     {"2", "สอง", "", "https://youtu.be/new", "O", "NW", "malee", "somchai", "2024-12-02", "09:45:00"}}));
}

// The id reaches the database as text, and a conversion error there becomes the endpoint's general
// failure message. "2 OR 1=1" has to fail as one value that is no number; read as part of the
// statement, it would match all reviews.
TEST(ReviewUpdate, TheDatabaseDecidesWhatCountsAsAnId) {
    struct Case {
        const char* id;
        bool converts;
        // Kept apart from converts because an id can be valid and still match nothing: "99" and ""
        // (which becomes 0) are answered as successes while the table stays the same.
        bool changes_review_2;
    } cases[] = {
        {"2", true, true},
        {" 2 ", true, true},  // blanks around a number convert, as on SQL Server
        {"99", true, false},  // no such review: nothing to change, still a success
        {"", true, false},    // converts to 0
        {"abc", false, false},
        {"1.5", false, false},
        {"2 OR 1=1", false, false},
        {"99999999999", false, false},  // beyond the column's integer type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ReviewSite s;
        s.add_reviews();
        const Table before = s.rows();
        Reply r = s.post_form(kUpdate, {{"PR_ID", c.id}, {"PR_NAME", "changed"}});
        EXPECT_EQ(r.status, 200);
        // An id the database does not convert fails the statement: a failure, the row as it was.
        EXPECT_EQ(r.body, c.converts ? kUpdated : outcome_body(false, "เกิดข้อผิดพลาดในการแก้ไขข้อมูล"));
        const std::string name_of_2 = s.rows("SELECT PR_NAME FROM CONFIG.NEWPXR_PRODUCT_REVIEW WHERE PR_ID = 2")[0][0];
        EXPECT_EQ(name_of_2, c.changes_review_2 ? "changed" : "two");
        // Comparing the full table, not just the name of review 2, also catches a change that
        // landed on review 1.
        if (!c.changes_review_2) { EXPECT_EQ(s.rows(), before); }
    }
}

// Keys match in any letter case and unknown keys are ignored. A missing id counts as 0, which
// matches no review and still succeeds. The id must be a whole JSON number: "2" in quotes, 2.5, an
// array or a form body is refused with a 400 and deletes nothing.
TEST(ReviewDelete, RemovesTheReviewOfTheId) {
    struct Case {
        const char* body;
        int status;
        std::string reply;
        std::vector<std::string> remaining;
    } cases[] = {
        {R"({"id":2})", 200, kSuccessOnly, {"1"}},
        {R"({"ID":1,"other":"ignored"})", 200, kSuccessOnly, {"2"}},
        {R"({})", 200, kSuccessOnly, {"1", "2"}},  // id 0: nothing to delete
        {R"({"id":99})", 200, kSuccessOnly, {"1", "2"}},
        {R"({"id":"2"})", 400, "Invalid request\n", {"1", "2"}},
        {R"({"id":2.5})", 400, "Invalid request\n", {"1", "2"}},
        {R"([2])", 400, "Invalid request\n", {"1", "2"}},
        {"id=2", 400, "Invalid request\n", {"1", "2"}},
        {"", 400, "Invalid request\n", {"1", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ReviewSite s;
        s.add_reviews();
        Reply r = s.post_json(kDelete, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(r.header("Content-Type"), c.status == 200 ? "application/json" : "text/plain; charset=utf-8");
        Table ids;
        // Each id becomes a row of one column, the shape in which the query returns them.
        for (const auto& id : c.remaining) ids.push_back({id});
        EXPECT_EQ(s.rows("SELECT PR_ID FROM CONFIG.NEWPXR_PRODUCT_REVIEW ORDER BY PR_ID"), ids);
    }
}

// Despite the name, the endpoint sets the status it is given and does not flip the current one.
// Reviews 1 and 2 start as O and C, so setting 2 to O gives O, O. A status that is text but not
// exactly "O" or "C", or is missing, gets a 200 with a failure; a value of the wrong JSON type, or
// a body that is not JSON, gets a 400.
TEST(ReviewToggleStatus, SetsExactlyOOrC) {
    struct Case {
        const char* body;
        int status;
        std::string reply;
        std::vector<std::string> statuses;  // of reviews 1 and 2 afterwards
    } cases[] = {
        {R"({"id":2,"status":"O"})", 200, kSuccessOnly, {"O", "O"}},
        {R"({"ID":1,"Status":"C"})", 200, kSuccessOnly, {"C", "C"}},
        {R"({"id":99,"status":"O"})", 200, kSuccessOnly, {"O", "C"}},
        {R"({"id":2,"status":"o"})", 200, outcome_body(false, "Invalid status value"), {"O", "C"}},
        {R"({"id":2,"status":"OO"})", 200, outcome_body(false, "Invalid status value"), {"O", "C"}},
        {R"({"id":2,"status":" O"})", 200, outcome_body(false, "Invalid status value"), {"O", "C"}},
        {R"({"id":2})", 200, outcome_body(false, "Invalid status value"), {"O", "C"}},
        {R"({"id":"2","status":"O"})", 400, outcome_body(false, "Invalid request"), {"O", "C"}},
        {R"({"id":2,"status":1})", 400, outcome_body(false, "Invalid request"), {"O", "C"}},
        {"status=O", 400, outcome_body(false, "Invalid request"), {"O", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ReviewSite s;
        s.add_reviews();
        Reply r = s.post_json(kToggle, c.body);
        EXPECT_EQ(r.status, c.status);
        // Even the 400 replies are JSON here, while those of delete are plain text.
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(s.rows("SELECT PR_STATUS FROM CONFIG.NEWPXR_PRODUCT_REVIEW ORDER BY PR_ID"),
                  (Table{{c.statuses[0]}, {c.statuses[1]}}));
    }
}

// The database's own words (here a trigger's) are for the log: staff read the endpoint's.
TEST(ReviewEndpoints, DatabaseFailuresAreAnsweredWithoutTheirText) {
    // Each request is valid and, apart from the save, names the existing review 1. The trigger
    // runs per affected row, so a request that matched no review would not fail at all.
    struct Case {
        const char* path;
        const char* event;  // of the failing trigger
        bool json_body;
        const char* body;
        std::string reply;
    } cases[] = {
        {"/api/product_review/save", "INSERT", false, "PR_NAME=x",
         outcome_body(false, "เกิดข้อผิดพลาดในการบันทึกข้อมูล")},
        {"/api/product_review/update", "UPDATE", false, "PR_ID=1&PR_NAME=x",
         outcome_body(false, "เกิดข้อผิดพลาดในการแก้ไขข้อมูล")},
        {"/api/product_review/delete", "DELETE", true, R"({"id":1})", outcome_body(false, "ไม่สามารถลบข้อมูลได้")},
        {"/api/product_review/toggle-status", "UPDATE", true, R"({"id":1,"status":"C"})",
         outcome_body(false, "Database error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ReviewSite s;
        // The reviews go in before the trigger exists; otherwise the INSERT case would block its
        // own test data.
        s.add_reviews();
        // RAISE(ABORT) makes SQLite fail the statement and undo its changes, so the row stays as
        // it was. The exact comparison of the reply shows that the trigger's text is not passed
        // on.
        s.site.db().run(std::string("CREATE TRIGGER CONFIG.fail BEFORE ") + c.event +
                        " ON NEWPXR_PRODUCT_REVIEW BEGIN SELECT RAISE(ABORT, 'boom \"here\"'); END");
        const Table before = s.rows();
        Reply r = c.json_body ? s.post_json(c.path, c.body)
                              : s.site.client().post(c.path, "application/x-www-form-urlencoded", c.body,
                                                     s.site.logged_in());
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(s.rows(), before);
    }
}

TEST(ReviewEndpoints, RefuseRequestsWithoutASessionOrWithAnotherMethod) {
    ReviewSite s;
    s.add_reviews();
    // Taken before the table below, because building the cases already sends the requests.
    const Table before = s.rows();
    const std::string plain_405 = "Method not allowed\n";
    const std::string json_405 = outcome_body(false, "Method not allowed");
    // All requests go to one shared site while this array is filled; the loop afterwards just
    // inspects the stored replies. The requests without a usable session have valid bodies, so the
    // 401 is due to the session and not to the input. The lower-case "post" is refused because
    // method names are case-sensitive.
    struct Case {
        std::string path;
        const char* what;
        Reply reply;
        int status;
        std::string content_type;
        std::string body;  // empty: not checked
    } cases[] = {
        {kSave, "GET", s.site.client().get(kSave, s.site.logged_in()), 405, "text/plain; charset=utf-8", plain_405},
        {kUpdate, "GET", s.site.client().get(kUpdate + "?PR_ID=1&PR_NAME=x", s.site.logged_in()), 405,
         "text/plain; charset=utf-8", plain_405},
        {kDelete, "GET", s.site.client().get(kDelete, s.site.logged_in()), 405, "text/plain; charset=utf-8",
         plain_405},
        {kToggle, "GET", s.site.client().get(kToggle, s.site.logged_in()), 405, "application/json", json_405},
        {kSave, "PUT", s.site.client().request("PUT", kSave, s.site.logged_in(), "PR_NAME=x"), 405,
         "text/plain; charset=utf-8", plain_405},
        {kToggle, "post", s.site.client().request("post", kToggle, s.site.logged_in(), R"({"id":1,"status":"C"})"),
         405, "application/json", json_405},
        {kSave, "no session", s.site.client().post(kSave, "application/x-www-form-urlencoded", "PR_NAME=x"), 401,
         "", ""},
        {kUpdate, "no session",
         s.site.client().post(kUpdate, "application/x-www-form-urlencoded", "PR_ID=1&PR_NAME=x"), 401, "", ""},
        {kDelete, "no session", s.site.client().post(kDelete, "application/json", R"({"id":1})"), 401, "", ""},
        {kToggle, "no session", s.site.client().post(kToggle, "application/json", R"({"id":1,"status":"C"})"), 401,
         "", ""},
        {kToggle, "a session without a user id",
         s.site.client().post(kToggle, "application/json", R"({"id":1,"status":"C"})",
                              s.site.with_session(staff::Session{{{"user_name", "somchai"}}})),
         401, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.what);
        EXPECT_EQ(c.reply.status, c.status);
        // An empty expected type means it is not checked, as with the body. The 401 cases use this
        // and check the status alone.
        if (!c.content_type.empty()) { EXPECT_EQ(c.reply.header("Content-Type"), c.content_type); }
        if (!c.body.empty()) { EXPECT_EQ(c.reply.body, c.body); }
    }
    // One comparison at the end covers all the requests above: none of them may have changed a
    // review.
    EXPECT_EQ(s.rows(), before);
}

}  // namespace
