// Acting on existing entries: replacing picture 1, opening and closing, and removing them
// all or none.
#include <gtest/gtest.h>

#include "promotions_site.hpp"
#include "test_picture.hpp"

using namespace promotions_testing;
using testing_support::test_png;

namespace {

// Both Delete tests compare the entries left over with this query. PN_ID sorts as a number, so 15
// comes after 9, and the expected tables must list their rows in that order.
const std::string kIds = "SELECT PN_ID FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID";

// Entries 4, 7, 9 and 15; 15 is closed.
void add_entries(EndpointSite& s) {
    // Each entry has its own picture name, so a picture written to the wrong row shows up in a
    // comparison. Entry 15 starts closed and the others open, which lets the toggle tests see a
    // change in either direction.
    s.site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_IMG_1, PN_STATUS, PN_STATUSCLOSE) VALUES"
        " (4, 'four', 'old4.png', 'P', 'O'), (7, 'seven', 'old7.png', 'PN', 'O'),"
        " (9, 'nine', 'old9.png', 'P', 'O'), (15, 'fifteen', 'old15.png', 'P', 'C')");
}

// The id is a string so that tests can send values that are not numbers. The file goes under the
// field "image", the one the endpoint reads. Its bytes come from test_png("PNGDATA"), so a test
// can make the same call again to check what was stored.
MultipartBuilder picture(const std::string& id, const std::string& name = "car.png") {
    MultipartBuilder form;
    form.field("id", id).file("image", name, test_png("PNGDATA"));
    return form;
}

TEST(UploadImage, StoresThePictureAndPointsTheEntryAtIt) {
    EndpointSite s;
    add_entries(s);
    // The client's file name carries a Windows path, yet only its extension reaches the stored
    // name. The rest is built from the id and the time text, giving promo_15_, then kSecondsText,
    // then .png.
    Reply r = s.post_form("/api/promotion/upload-image", picture("15", "C:\\photos\\car.png"));

    const std::string name = "promo_15_" + kSecondsText + ".png";
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, "{\"filename\":\"" + name + "\",\"status\":\"success\"}\n");
    // Entry 9 is read along with 15 to show that the update is limited to the requested id.
    EXPECT_EQ(s.rows("SELECT PN_ID, PN_IMG_1 FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID IN (9, 15) ORDER BY PN_ID"),
              (Table{{"9", "old9.png"}, {"15", name}}));
    EXPECT_EQ(s.file_content("images/promotions/" + name), test_png("PNGDATA"));
}

// Slashes and backslashes in the id each become an underscore, while dots stay. For example, ../15
// is stored under promo_.._15_ and a\b/c under promo_a_b_c_, so no id can add a folder level to
// the path.
TEST(UploadImage, TheFileStaysInTheFolderWhateverTheIdHolds) {
    const std::string& sec = kSecondsText;
    struct Case {
        const char* id;
        std::string stored;
        // When false, the update fails on this id. The reply then reports an error in its body,
        // but the HTTP status is still 200.
        bool database_accepts;
    } cases[] = {
        {"99", "promo_99_" + sec + ".png", true},  // no such entry: nothing to change, still a success
        {"abc", "promo_abc_" + sec + ".png", false},
        {"../15", "promo_.._15_" + sec + ".png", false},
        {"a\\b/c", "promo_a_b_c_" + sec + ".png", false},
        {"1.5", "promo_1.5_" + sec + ".png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh site for each case keeps the file listing below down to the one picture this
        // request stored.
        EndpointSite s;
        add_entries(s);
        const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
        Reply r = s.post_form("/api/promotion/upload-image", picture(c.id));
        EXPECT_EQ(r.status, 200);
        if (c.database_accepts) {
            EXPECT_EQ(r.body, "{\"filename\":\"" + c.stored + "\",\"status\":\"success\"}\n");
        } else {
            EXPECT_EQ(r.body, "{\"message\":\"Database update failed\",\"status\":\"error\"}\n");
        }
        // This holds for both kinds of case: id 99 matches no row, and the other ids make the
        // update fail. Selecting all columns catches a change in any of them.
        EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
        // The listing starts at the site's root, so a picture that landed in another folder below
        // it would also break the match. It also shows that the picture stays on disk when the
        // database update fails.
        EXPECT_EQ(s.files_in("."), (std::set<std::string>{"images/promotions/" + c.stored}));
    }
}

TEST(UploadImage, RefusalsComeAsPlainTextBeforeAnythingIsWritten) {
    EndpointSite s;
    add_entries(s);
    struct Case {
        const char* what;
        // The requests are sent while the array is being initialised, all against the same site,
        // and the loop further down only compares the answers. The id with a NUL is built with an
        // explicit length of 8 (two digits, the NUL and five characters), because a plain C string
        // would end at "15".
        Reply reply;
        int status;
        const char* body;
    } cases[] = {
        {"no session", s.site.client().post("/api/promotion/upload-image", picture("15").content_type(),
                                            picture("15").body()),
         401, nullptr},
        {"GET", s.site.client().get("/api/promotion/upload-image", s.site.logged_in()), 405, "Method not allowed\n"},
        {"not multipart",
         s.site.client().post("/api/promotion/upload-image", "application/x-www-form-urlencoded", "id=15",
                              s.site.logged_in()),
         400, "request Content-Type is not multipart/form-data\n"},
        {"no image", s.post_form("/api/promotion/upload-image", MultipartBuilder().field("id", "15")), 400,
         "Image file is required\n"},
        {"a picture under another field",
         s.post_form("/api/promotion/upload-image", MultipartBuilder().field("id", "15").file("PN_IMAGES", "a.png", test_png("x"))),
         400, "Image file is required\n"},
        {"a NUL in the id that names the file",
         s.post_form("/api/promotion/upload-image",
                     MultipartBuilder().field("id", std::string("15\0.html", 8)).file("image", "a.png", test_png("x"))),
         400, "Names must not hold control characters\n"},
        {"a picture's name that is no UTF-8",
         s.post_form("/api/promotion/upload-image", MultipartBuilder().field("id", "15").file("image", "\xc0\xaf.png", test_png("x"))),
         400, "Names must not hold control characters\n"},
        {"a line break in the picture's name",
         s.post_form("/api/promotion/upload-image", MultipartBuilder().field("id", "15").file("image", "a\n.png", test_png("x"))),
         400, "Names must not hold control characters\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reply.status, c.status);
        // A null body means only the status is checked, as in the case without a session.
        if (c.body) {
            EXPECT_EQ(c.reply.body, c.body);
            EXPECT_EQ(c.reply.header("Content-Type"), "text/plain; charset=utf-8");
        }
    }
    // Checked once after all the requests, so a file left by any of them would fail here.
    EXPECT_TRUE(s.files_in(".").empty());
    EXPECT_EQ(s.rows("SELECT PN_IMG_1 FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = 15"), (Table{{"old15.png"}}));
}

TEST(UploadImage, AFileThatCannotBeCreatedIsAServerError) {
    EndpointSite s;
    add_entries(s);
    const std::string name = "promo_15_" + kSecondsText + ".png";
    // A directory already holds the exact name the picture would get, so the file cannot be
    // created. The name can be worked out beforehand because the tests know the time text. The
    // inner folder keeps that directory from being empty.
    std::filesystem::create_directories(s.site.site() / "images/promotions" / name / "in-the-way");
    Reply r = s.post_form("/api/promotion/upload-image", picture("15"));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Failed to save image\n");
    // The entry keeps its old picture, so a failed save never leaves it pointing at a file that
    // does not exist.
    EXPECT_EQ(s.rows("SELECT PN_IMG_1 FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = 15"), (Table{{"old15.png"}}));
}

TEST(ToggleStatus, SetsExactlyOAndC) {
    struct Case {
        const char* body;
        std::string reply;
        // Entry 15 starts as C, so O proves the update took place, while C after a refusal or an
        // unknown id proves nothing was touched.
        const char* state_of_15;
    } cases[] = {
        {R"({"id":15,"status":"O"})", "{\"success\":true}\n", "O"},
        {R"({"id":15,"status":"C"})", "{\"success\":true}\n", "C"},  // already closed
        {R"({"ID":15,"STATUS":"O"})", "{\"success\":true}\n", "O"},  // keys in any case
        {R"({"id":15,"status":"o"})", outcome_body(false, "Invalid status value"), "C"},
        {R"({"id":15,"status":"OC"})", outcome_body(false, "Invalid status value"), "C"},
        {R"({"id":15})", outcome_body(false, "Invalid status value"), "C"},
        {R"({"id":99,"status":"O"})", "{\"success\":true}\n", "C"},  // no such entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EndpointSite s;
        add_entries(s);
        Reply r = s.post_json("/api/promotion/toggle-status", c.body);
        // A refused status value also answers 200; the outcome is told only in the body.
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(s.rows("SELECT PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = 15"),
                  (Table{{c.state_of_15}}));
        // Entry 4 starts open, so the case that sends C for 15 would show here if the update
        // reached other rows.
        EXPECT_EQ(s.rows("SELECT PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = 4"), (Table{{"O"}}));
    }
}

TEST(ToggleStatus, AStatementThatFailsIsADatabaseErrorAndChangesNothing) {
    EndpointSite s;
    add_entries(s);
    // Closing entry 4 first means the later request for O would be a visible change if it got
    // through. It has to run before the trigger exists, since the trigger aborts every update on
    // the table.
    EXPECT_EQ(s.post_json("/api/promotion/toggle-status", R"({"id":4,"status":"C"})").body, "{\"success\":true}\n");

    s.site.db().run(
        "CREATE TRIGGER CONFIG.refuse BEFORE UPDATE ON NEWPXR_PROMOTION_NEWS "
        "BEGIN SELECT RAISE(ABORT, 'state refused'); END");
    Reply r = s.post_json("/api/promotion/toggle-status", R"({"id":4,"status":"O"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(false, "Database error"));
    EXPECT_EQ(s.rows("SELECT PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS WHERE PN_ID = 4"), (Table{{"C"}}));
}

// A list with at least one id wins over the single id: ids 4 and 9 with id 7 leave 7 in place. An
// empty list falls back to the single id, and an id of 0 counts as none given. Repeated and
// unknown ids are no error, so 15, 15, 99 succeeds and removes just 15.
TEST(Delete, RemovesTheListedEntriesOrTheSingleOne) {
    struct Case {
        const char* body;
        std::string reply;
        Table left;
    } cases[] = {
        {R"({"ids":[4,9],"id":7})", "{\"success\":true}\n", {{"7"}, {"15"}}},
        {R"({"ids":[],"id":7})", "{\"success\":true}\n", {{"4"}, {"9"}, {"15"}}},
        {R"({"id":7})", "{\"success\":true}\n", {{"4"}, {"9"}, {"15"}}},
        {R"({"IDS":[15,15,99]})", "{\"success\":true}\n", {{"4"}, {"7"}, {"9"}}},
        {R"({})", outcome_body(false, "No IDs provided"), {{"4"}, {"7"}, {"9"}, {"15"}}},
        {R"({"ids":[],"id":0})", outcome_body(false, "No IDs provided"), {{"4"}, {"7"}, {"9"}, {"15"}}},
        {"null", outcome_body(false, "No IDs provided"), {{"4"}, {"7"}, {"9"}, {"15"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EndpointSite s;
        add_entries(s);
        Reply r = s.post_json("/api/promotion/delete", c.body);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(s.rows(kIds), c.left);
    }
}

TEST(Delete, AFailingIdUndoesTheWholeRequest) {
    EndpointSite s;
    add_entries(s);
    // The trigger refuses only entry 9, so 4 and 15 could be deleted on their own. Entry 4 stands
    // before 9 in the request, and finding it still there afterwards shows that the whole list is
    // undone together.
    s.site.db().run(
        "CREATE TRIGGER CONFIG.keep_nine BEFORE DELETE ON NEWPXR_PROMOTION_NEWS "
        "WHEN OLD.PN_ID = 9 BEGIN SELECT RAISE(ABORT, 'nine is kept'); END");
    Reply r = s.post_json("/api/promotion/delete", R"({"ids":[4,9,15]})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(false, "Error deleting ID 9"));
    EXPECT_EQ(s.rows(kIds), (Table{{"4"}, {"7"}, {"9"}, {"15"}}));

    // The connection went back to the pool in a usable state.
    EXPECT_EQ(s.post_json("/api/promotion/delete", R"({"ids":[4,15]})").body, "{\"success\":true}\n");
    // Entry 9 was not in the second request, so the trigger, still in place, did not stop it.
    EXPECT_EQ(s.rows(kIds), (Table{{"7"}, {"9"}}));
}

TEST(JsonEndpoints, AnswerEveryRefusalAsJson) {
    EndpointSite s;
    add_entries(s);
    // Both endpoints get the same bodies, which is why these carry id, ids and status together:
    // each endpoint finds the fields it needs, and only the type of the id is wrong.
    for (const char* path : {"/api/promotion/toggle-status", "/api/promotion/delete"}) {
        struct Case {
            const char* what;
            Reply reply;
            int status;
            std::string body;
        } cases[] = {
            {"GET", s.site.client().get(path, s.site.logged_in()), 405, outcome_body(false, "Method not allowed")},
            {"not JSON", s.post_json(path, "ids=4"), 400, outcome_body(false, "Invalid request")},
            {"empty", s.post_json(path, ""), 400, outcome_body(false, "Invalid request")},
            {"an id as a string", s.post_json(path, R"({"id":"4","ids":["4"],"status":"C"})"), 400,
             outcome_body(false, "Invalid request")},
            {"an id with a fraction", s.post_json(path, R"({"id":4.5,"ids":[4.5],"status":"C"})"), 400,
             outcome_body(false, "Invalid request")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(path) + ": " + c.what);
            EXPECT_EQ(c.reply.status, c.status);
            EXPECT_EQ(c.reply.header("Content-Type"), "application/json");
            EXPECT_EQ(c.reply.body, c.body);
        }
        // This body would be valid for either endpoint, so the missing session is the only reason
        // for the 401. Only the status is compared.
        EXPECT_EQ(s.site.client().post(path, "application/json", R"({"ids":[4],"id":4,"status":"C"})").status, 401);
    }
    // Covers the requests to both endpoints: had any refused one gone through, entry 4 would be
    // closed or gone.
    EXPECT_EQ(s.rows("SELECT PN_ID, PN_STATUSCLOSE FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID"),
              (Table{{"4", "O"}, {"7", "O"}, {"9", "O"}, {"15", "C"}}));
}

}  // namespace
