// Creating and changing promotions and news items through their endpoints: rows, picture
// files and replies.
#include <gtest/gtest.h>

#include <functional>

#include "promotions_site.hpp"
#include "test_picture.hpp"

using namespace promotions_testing;
using testing_support::test_png;

namespace {

// Posts multipart forms to the promotion and news endpoints of a test site, then compares the
// reply, the table rows and the stored files with what the form should leave behind. The form
// helpers build a valid form without pictures; a test adds files to it, sends it with post_form
// and reads back through rows(), cell() and files_in(). Stored picture names contain kNanosText,
// so they can be spelled out in full. Every form helper sends the user name "intruder" while the
// rows must show "somchai", the user of the session. Faults are made with SQLite triggers or with
// a directory that occupies a file's name.
const std::string kPromotionRows =
    "SELECT PN_NAME, PN_IMG_1, PN_DATE, PN_TIME, PN_STATUS, PN_STATUSCLOSE, US_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS"
    " ORDER BY PN_ID";
// The four picture slots alone, for tests where only their content can change.
const std::string kPictureRows =
    "SELECT PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4 FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID";

// Replies are compared word for word. This one states how many entries were written, so tests that
// expect 2 or 1 spell out their own text.
const std::string kSaved3 = "บันทึกข้อมูลเสร็จแล้ว 3 รายการ";
const std::string kNoPicture = "กรุณาเลือกรูปภาพอย่างน้อย 1 รูป";
const std::string kNothingSaved = "ไม่สามารถบันทึกข้อมูลได้ กรุณาลองใหม่";
const std::string kTooManyPictures = "สามารถอัพโหลดรูปภาพได้สูงสุด 4 รูปเท่านั้น";
const std::string kNewsSaved = "บันทึกข้อมูลข่าวเสร็จเรียบร้อยแล้ว";
const std::string kNewsUpdated = "แก้ไขข้อมูลข่าวเรียบร้อยแล้ว";
const std::string kSaveFailed = "เกิดข้อผิดพลาดในการบันทึกข้อมูล";

// Has no picture, and the promotion endpoint answers kNoPicture to such a form, so a test that
// expects an entry must add at least one file.
MultipartBuilder promotion_form(const std::string& name = "ลดราคากลางปี") {
    MultipartBuilder form;
    form.field("PN_NAME", name)
        .field("PN_DATE", "2024-05-30")
        .field("PN_TIME", "10:30:00")
        .field("PN_STATUS", "P")
        .field("PN_STATUSCLOSE", "O")
        .field("US_NAME", "intruder");
    return form;
}

// Complete without pictures, unlike the promotion form. The four PN_ALLDETAIL texts differ, so two
// swapped columns would show up.
MultipartBuilder news_form(const std::string& name = "ข่าวเปิดตัวรุ่นใหม่") {
    MultipartBuilder form;
    form.field("PN_NAME", name)
        .field("PN_DETAIL", "สรุปข่าว")
        .field("PN_DATE", "2024-06-01")
        .field("PN_TIME", "09:15:00")
        .field("PN_STATUS", "PN")
        .field("PN_TYPE", "T1")
        .field("PN_ALLDETAIL_1", "ย่อหน้า 1")
        .field("PN_ALLDETAIL_2", "ย่อหน้า 2")
        .field("PN_ALLDETAIL_3", "ย่อหน้า 3")
        .field("PN_ALLDETAIL_4", "ย่อหน้า 4")
        .field("PN_STATUSCLOSE", "O")
        .field("US_NAME", "intruder");
    return form;
}

// An existing entry 5 for the update to change.
void add_entry_5(EndpointSite& s) {
    s.site.db().run(
        "INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME, PN_DETAIL, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4,"
        " PN_DATE, PN_TIME, PN_STATUS, PN_TYPE, PN_STATUSCLOSE, US_NAME, PN_ALLDETAIL_1, PN_ALLDETAIL_2,"
        " PN_ALLDETAIL_3, PN_ALLDETAIL_4)"
        " VALUES (5, 'old', 'old detail', 'one.png', 'two.png', 'three.png', 'four.png', '2024-01-02', '08:00:00',"
        " 'S', 'T2', 'C', 'malee', 'd1', 'd2', 'd3', 'd4')");
}

// Every UPDATE of the entries fails with "update refused".
void refuse_updates(EndpointSite& s) {
    s.site.db().run(
        "CREATE TRIGGER CONFIG.refuse BEFORE UPDATE ON NEWPXR_PROMOTION_NEWS "
        "BEGIN SELECT RAISE(ABORT, 'update refused'); END");
}

// Carries no PN_DATE, PN_TIME, PN_STATUSCLOSE or US_NAME: an update must leave those four as they
// were first saved. The id is text, so a test can also send one that is no number.
MultipartBuilder update_form(const std::string& id, const std::string& name = "แก้ไขแล้ว") {
    MultipartBuilder form;
    form.field("PN_ID", id)
        .field("PN_NAME", name)
        .field("PN_DETAIL", "new detail")
        .field("PN_STATUS", "ON")
        .field("PN_TYPE", "T1")
        .field("PN_ALLDETAIL_1", "n1")
        .field("PN_ALLDETAIL_2", "n2")
        .field("PN_ALLDETAIL_3", "n3")
        .field("PN_ALLDETAIL_4", "n4")
        .field("PN_DATEEDIT", "2024-06-02")
        .field("PN_TIMEEDIT", "11:00")
        .field("US_NAMEEDIT", "intruder");
    return form;
}

// One form, three rows: the texts repeat and only PN_IMG_1 changes. The number in the file name is
// the picture's place in the form, starting at 0, so a.png becomes _0_a.png and c.gif becomes
// _2_c.gif.
TEST(PromotionSave, ThreePicturesMakeThreeEntriesThatDifferOnlyInTheirPicture) {
    EndpointSite s;
    MultipartBuilder form = promotion_form();
    form.file("PN_IMAGES", "a.png", test_png("AAA")).file("PN_IMAGES", "b.jpg", test_png("BBB")).file("PN_IMAGES", "c.gif", test_png("CCC"));
    Reply r = s.post_form("/api/promotion/save", form);

    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, outcome_body(true, kSaved3));
    const std::string& t = kNanosText;
    EXPECT_EQ(s.rows(kPromotionRows),
              (Table{
                  {"ลดราคากลางปี", t + "_0_a.png", "2024-05-30", "10:30:00", "P", "O", "somchai"},
                  {"ลดราคากลางปี", t + "_1_b.jpg", "2024-05-30", "10:30:00", "P", "O", "somchai"},
                  {"ลดราคากลางปี", t + "_2_c.gif", "2024-05-30", "10:30:00", "P", "O", "somchai"},
              }));
    EXPECT_EQ(s.file_content("images/promotions/" + t + "_0_a.png"), test_png("AAA"));
    EXPECT_EQ(s.file_content("images/promotions/" + t + "_1_b.jpg"), test_png("BBB"));
    EXPECT_EQ(s.file_content("images/promotions/" + t + "_2_c.gif"), test_png("CCC"));
}

// Three pictures are sent and the second one fails, so the reply counts 2. The others keep their
// numbers: c.gif is still _2_, not moved up to _1_.
TEST(PromotionSave, APictureThatFailsCostsOnlyItsOwnEntry) {
    const std::string& t = kNanosText;
    struct Case {
        const char* what;
        // Applied to a new site before the form is sent; each case gets its own site, so faults do
        // not add up.
        std::function<void(EndpointSite&)> fault;
        bool second_file_written;
    } cases[] = {
        {"its row insert fails",
         [](EndpointSite& s) {
             // Matches only the second picture, as the others end in "_a.png" and "_c.gif". The
             // file is written before the insert, so it stays on disk although its row is refused.
             s.site.db().run(
                 "CREATE TRIGGER CONFIG.refuse_b BEFORE INSERT ON NEWPXR_PROMOTION_NEWS "
                 "WHEN NEW.PN_IMG_1 LIKE '%_b.jpg' BEGIN SELECT RAISE(ABORT, 'insert refused'); END");
         },
         true},
        {"its file cannot be created",
         [t](EndpointSite& s) {
             // A directory with something in it takes the file's name, and it can be neither
             // opened for writing nor replaced by renaming a file over it.
             std::filesystem::create_directories(s.site.site() / "images/promotions" / (t + "_1_b.jpg") / "in-the-way");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndpointSite s;
        c.fault(s);
        MultipartBuilder form = promotion_form();
        form.file("PN_IMAGES", "a.png", test_png("AAA")).file("PN_IMAGES", "b.jpg", test_png("BBB")).file("PN_IMAGES", "c.gif", test_png("CCC"));
        Reply r = s.post_form("/api/promotion/save", form);

        EXPECT_EQ(r.body, outcome_body(true, "บันทึกข้อมูลเสร็จแล้ว 2 รายการ"));
        EXPECT_EQ(s.rows("SELECT PN_IMG_1 FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID"),
                  (Table{{t + "_0_a.png"}, {t + "_2_c.gif"}}));
        // 1 when only the insert failed, 0 when the file could not be made; the directory of that
        // name is not counted as a file.
        EXPECT_EQ(s.files_in("images/promotions").count(t + "_1_b.jpg"), c.second_file_written ? 1u : 0u);
    }
}

// The form and its picture are fine, but no row can be inserted. With nothing written the reply is
// a failure, and not a success that reports 0 entries.
TEST(PromotionSave, NothingWrittenAtAllIsAFailure) {
    EndpointSite s;
    s.site.db().run(
        "CREATE TRIGGER CONFIG.refuse_all BEFORE INSERT ON NEWPXR_PROMOTION_NEWS "
        "BEGIN SELECT RAISE(ABORT, 'no rows today'); END");
    MultipartBuilder form = promotion_form();
    form.file("PN_IMAGES", "a.png", test_png("AAA"));
    EXPECT_EQ(s.post_form("/api/promotion/save", form).body, outcome_body(false, kNothingSaved));
}

// The field name decides, not the order: in the first case the bracket files come before and after
// PN_IMAGES and are both ignored. Numbering then starts at 0 for the files that are used. Files
// under other field names count as none at all.
TEST(PromotionSave, PicturesComeFromPnImagesAndOnlyWithoutThemFromTheBracketField) {
    const std::string& t = kNanosText;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // field, file name
        std::string body;
        std::set<std::string> stored;
    } cases[] = {
        {"both fields", {{"PN_IMAGES[]", "x.png"}, {"PN_IMAGES", "a.png"}, {"PN_IMAGES[]", "y.png"}},
         outcome_body(true, "บันทึกข้อมูลเสร็จแล้ว 1 รายการ"), {t + "_0_a.png"}},
        {"the bracket field alone", {{"PN_IMAGES[]", "x.png"}, {"PN_IMAGES[]", "y.png"}},
         outcome_body(true, "บันทึกข้อมูลเสร็จแล้ว 2 รายการ"), {t + "_0_x.png", t + "_1_y.png"}},
        {"no file", {}, outcome_body(false, kNoPicture), {}},
        {"a file under another field", {{"image", "z.png"}}, outcome_body(false, kNoPicture), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndpointSite s;
        MultipartBuilder form = promotion_form();
        for (const auto& [field, name] : c.files) form.file(field, name, test_png("data"));
        Reply r = s.post_form("/api/promotion/save", form);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(s.files_in("images/promotions"), c.stored);
        // One row per stored file, which also means no rows where no picture was found.
        EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS"), (Table{{std::to_string(c.stored.size())}}));
    }
}

// The name counts from 0 and the columns from 1, so _0_front.png is in PN_IMG_1 and _1_side.jpg in
// PN_IMG_2. Slots without a picture hold empty text, while the three columns for edits stay NULL
// until the first change.
TEST(NewsSave, StoresEveryFieldInItsColumnAndThePicturesInTheirSlots) {
    EndpointSite s;
    MultipartBuilder form = news_form();
    form.file("PN_IMAGES", "front.png", test_png("F")).file("PN_IMAGES", "side.jpg", test_png("S"));
    Reply r = s.post_form("/api/news/save", form);

    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(true, kNewsSaved));
    const std::string& t = kNanosText;
    EXPECT_EQ(s.rows("SELECT PN_NAME, PN_DETAIL, PN_IMG_1, PN_DATE, PN_TIME, PN_ALLDETAIL_1, PN_STATUS, PN_TYPE,"
                     " PN_IMG_2, PN_IMG_3, PN_IMG_4, PN_ALLDETAIL_2, PN_ALLDETAIL_3, PN_ALLDETAIL_4, PN_STATUSCLOSE,"
                     " US_NAME, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT FROM CONFIG.NEWPXR_PROMOTION_NEWS"),
              (Table{{"ข่าวเปิดตัวรุ่นใหม่", "สรุปข่าว", "news_" + t + "_0_front.png", "2024-06-01", "09:15:00",
                      "ย่อหน้า 1", "PN", "T1", "news_" + t + "_1_side.jpg", "", "", "ย่อหน้า 2", "ย่อหน้า 3",
                      "ย่อหน้า 4", "O", "somchai", "<NULL>", "<NULL>", "<NULL>"}}));
    EXPECT_EQ(s.file_content("images/news/news_" + t + "_1_side.jpg"), test_png("S"));
}

TEST(NewsSave, WithoutPicturesTheSlotsHoldEmptyText) {
    EndpointSite s;
    EXPECT_EQ(s.post_form("/api/news/save", news_form()).body, outcome_body(true, kNewsSaved));
    // typeof() tells empty text from NULL in the first slot; in the others a NULL would appear as
    // "<NULL>".
    EXPECT_EQ(s.rows("SELECT typeof(PN_IMG_1), PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4 FROM CONFIG.NEWPXR_PROMOTION_NEWS"),
              (Table{{"text", "", "", "", ""}}));
}

// Five is one above the limit of 4. The form is refused as a whole with status 200, and the first
// four pictures are not stored either.
TEST(NewsSave, FivePicturesAreRefusedBeforeAnythingIsWritten) {
    EndpointSite s;
    MultipartBuilder form = news_form();
    for (int i = 0; i < 5; ++i) form.file("PN_IMAGES", "p" + std::to_string(i) + ".png", test_png("x"));
    Reply r = s.post_form("/api/news/save", form);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(false, kTooManyPictures));
    EXPECT_TRUE(s.files_in("images/news").empty());
    EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS"), (Table{{"0"}}));
}

// Pictures are stored before the row, so a refused insert leaves a file that no row names. Compare
// the update, where the same order leaves the new file beside an unchanged row.
TEST(NewsSave, AFailedInsertIsAFailureThatKeepsThePictures) {
    EndpointSite s;
    s.site.db().run(
        "CREATE TRIGGER CONFIG.refuse BEFORE INSERT ON NEWPXR_PROMOTION_NEWS "
        "BEGIN SELECT RAISE(ABORT, 'news refused'); END");
    MultipartBuilder form = news_form();
    form.file("PN_IMAGES", "front.png", test_png("F"));
    EXPECT_EQ(s.post_form("/api/news/save", form).body, outcome_body(false, kSaveFailed));
    EXPECT_EQ(s.cell("SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS"), "0");
    EXPECT_EQ(s.files_in("images/news"), (std::set<std::string>{"news_" + kNanosText + "_0_front.png"}));
}

TEST(NewsPictures, LongNamesAreShortenedTheSameOnDiskAndInTheColumn) {
    const std::string& t = kNanosText;
    // 115 + 5 = 120 bytes. The prefix "news_", the 19 digits of the time and "_0_" make 27 bytes
    // and ".jpeg" makes 5, so 68 bytes of the name fit below a total of 100.
    const std::string name120 = std::string(115, 'n') + ".jpeg";
    // 80 bytes with its dot. The extension is kept whole even though the result passes 100 bytes:
    // the update's prefix of 31, then 5 bytes of the name, then 80 make 116.
    const std::string ext80 = "." + std::string(79, 'e');
    std::string thai;
    // Each of these characters takes 3 bytes in UTF-8. With "a" in front, 22 of them end at byte
    // 67 and a 23rd would end at byte 70, one past the room of 69, so 66 bytes of Thai text are
    // kept.
    for (int i = 0; i < 40; ++i) thai += "ภ";
    struct Case {
        const char* what;
        bool update;
        std::string sent;
        std::string stored;
    } cases[] = {
        {"a 120-byte name ending in .jpeg", false, name120, "news_" + t + "_0_" + std::string(68, 'n') + ".jpeg"},
        {"an 80-byte extension in the update", true, "abcdefgh" + ext80, "news_upd_" + t + "_1_abcde" + ext80},
        // Room 69 would end inside the 23rd Thai character: the cut comes before it.
        {"a Thai name", false, "a" + thai + ".png", "news_" + t + "_0_a" + thai.substr(0, 66) + ".png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EndpointSite s;
        Reply r;
        // The update needs an existing row and takes its picture from the field of a slot, so its
        // name carries the slot number 1 where a save has 0.
        if (c.update) {
            add_entry_5(s);
            MultipartBuilder form = update_form("5");
            form.file("PN_IMG_1", c.sent, test_png("bytes"));
            r = s.post_form("/api/news/update", form);
        } else {
            MultipartBuilder form = news_form();
            form.file("PN_IMAGES", c.sent, test_png("bytes"));
            r = s.post_form("/api/news/save", form);
        }
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(s.cell("SELECT PN_IMG_1 FROM CONFIG.NEWPXR_PROMOTION_NEWS"), c.stored);
        // The set holds exactly the name found in the column: a file cut differently from its row
        // could not be served.
        EXPECT_EQ(s.files_in("images/news"), (std::set<std::string>{c.stored}));
        EXPECT_EQ(s.file_content("images/news/" + c.stored), test_png("bytes"));
    }
    // Checks the expectation itself, so that a change in the length of the time text cannot
    // quietly move the case away from the limit.
    EXPECT_EQ(cases[0].stored.size(), 100u);
}

// Both kinds of separator are cut: "../../x.png" becomes x.png and "C:\a\b.png" becomes b.png. The
// usual prefix is then put before what is left.
TEST(NewsPictures, UploadedNamesLoseTheirFoldersOnEveryEndpoint) {
    const std::string& t = kNanosText;
    struct Case {
        const char* path;
        const char* field;
        std::set<std::string> stored;  // below the site folder
    } cases[] = {
        {"/api/promotion/save", "PN_IMAGES",
         {"images/promotions/" + t + "_0_x.png", "images/promotions/" + t + "_1_b.png"}},
        {"/api/news/save", "PN_IMAGES", {"images/news/news_" + t + "_0_x.png", "images/news/news_" + t + "_1_b.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EndpointSite s;
        MultipartBuilder form = std::string(c.path) == "/api/news/save" ? news_form() : promotion_form();
        form.file(c.field, "../../x.png", test_png("1")).file(c.field, "C:\\a\\b.png", test_png("2"));
        EXPECT_EQ(s.post_form(c.path, form).status, 200);
        // Lists the whole site folder, so a picture that landed outside its own folder but inside
        // the site would be noticed too.
        EXPECT_EQ(s.files_in("."), c.stored);
    }
    // The update stands apart from the table because it needs a row to change and has one field
    // per slot.
    EndpointSite s;
    add_entry_5(s);
    MultipartBuilder form = update_form("5");
    form.file("PN_IMG_2", "../../x.png", test_png("1")).file("PN_IMG_3", "C:\\a\\b.png", test_png("2"));
    EXPECT_EQ(s.post_form("/api/news/update", form).body, outcome_body(true, kNewsUpdated));
    // The numbers are those of the slots, 2 and 3, although these are the first and second files
    // of the form.
    EXPECT_EQ(s.files_in("."), (std::set<std::string>{"images/news/news_upd_" + t + "_2_x.png",
                                                        "images/news/news_upd_" + t + "_3_b.png"}));
    EXPECT_EQ(s.rows("SELECT PN_IMG_2, PN_IMG_3 FROM CONFIG.NEWPXR_PROMOTION_NEWS"),
              (Table{{"news_upd_" + t + "_2_x.png", "news_upd_" + t + "_3_b.png"}}));
}

TEST(NewsPictures, NamesWithControlCharactersAreRefusedOnEveryEndpoint) {
    struct Case {
        const char* path;
        const char* field;
    } cases[] = {
        {"/api/promotion/save", "PN_IMAGES"},
        {"/api/news/save", "PN_IMAGES"},
        {"/api/news/update", "PN_IMG_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EndpointSite s;
        const std::string path = c.path;
        MultipartBuilder form = path == "/api/news/save" ? news_form() : path == "/api/news/update" ? update_form("5")
                                                                                                     : promotion_form();
        // The length is given because building the string from the literal alone would stop at the
        // NUL: 6 bytes before it, the NUL, and 4 after it make 11.
        form.file(c.field, std::string("x.html\0.png", 11), test_png("1"));
        Reply r = s.post_form(c.path, form);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, "Names must not hold control characters\n");
        EXPECT_TRUE(s.files_in(".").empty());
        // Entry 5 is not inserted here, not even for the update form, so the table must be as
        // empty after the refusal as it was before.
        EXPECT_EQ(s.cell("SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS"), "0");
    }
}

// The good picture comes first in each form, yet it must not be stored: all files have to pass
// before the first one is kept. The update case uses two different slots, so the check has to look
// at all of them.
TEST(NewsPictures, OneFileThatIsNoPictureRefusesTheWholeFormOnEveryEndpoint) {
    struct Case {
        const char* path;
        const char* good_field;
        const char* bad_field;
    } cases[] = {
        {"/api/promotion/save", "PN_IMAGES", "PN_IMAGES"},
        {"/api/news/save", "PN_IMAGES", "PN_IMAGES"},
        {"/api/news/update", "PN_IMG_1", "PN_IMG_3"},
        {"/api/promotion/upload-image", "image", "image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EndpointSite s;
        const std::string path = c.path;
        MultipartBuilder form = path == "/api/news/save"      ? news_form()
                                : path == "/api/news/update"  ? update_form("5")
                                : path == "/api/promotion/save" ? promotion_form()
                                                                : MultipartBuilder().field("id", "5");
        // The bad file has a picture's extension, so only its content can give it away. The reply
        // quotes its name to tell the user which file to replace.
        form.file(c.good_field, "good.png", test_png("good")).file(c.bad_field, "notes.png", "just some text");
        Reply r = s.post_form(c.path, form);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, "ไฟล์ \"notes.png\" ไม่ใช่รูปภาพที่เปิดได้ หรือไฟล์เสียหาย (รับไฟล์ JPEG, PNG, WebP, GIF และ AVIF)\n");
        EXPECT_TRUE(s.files_in(".").empty());
        EXPECT_EQ(s.cell("SELECT COUNT(*) FROM CONFIG.NEWPXR_PROMOTION_NEWS"), "0");
    }
}

TEST(NewsTitles, APromotionKeepsItsWholeTitleWhileNewsKeep255Bytes) {
    // Plain ASCII, so 300 characters are 300 bytes, and the limit of 255 does not fall inside a
    // character.
    const std::string title(300, 'T');
    struct Case {
        const char* path;
        // Called inside the loop, so each request gets a newly built form; the lambdas refer to
        // title, which lives until the end of the test.
        std::function<MultipartBuilder()> form;
        std::size_t stored_bytes;
    } cases[] = {
        {"/api/promotion/save",
         [&] {
             MultipartBuilder f = promotion_form(title);
             f.file("PN_IMAGES", "a.png", test_png("A"));
             return f;
         },
         300},
        {"/api/news/save", [&] { return news_form(title); }, 255},
        {"/api/news/update", [&] { return update_form("5", title); }, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EndpointSite s;
        add_entry_5(s);
        Reply r = s.post_form(c.path, c.form());
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("\"success\":true"), std::string::npos) << r.body;
        // The row with the highest id is the one written: the new entry after a save, and entry 5
        // itself after the update.
        EXPECT_EQ(s.cell("SELECT PN_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID DESC LIMIT 1"),
                  title.substr(0, c.stored_bytes));
    }
}

// The pictures are sent for slot 4 first and then slot 2, so the field name and not the order must
// choose the column. Slots 1 and 3 keep their old names, and so do the date, time, state and first
// user, which the form does not carry.
TEST(NewsUpdate, ReplacesOnlyTheSlotsThatBroughtAPicture) {
    EndpointSite s;
    add_entry_5(s);
    // A second row, which shows that the update touches only the id it was given; it must come out
    // with nothing but its name.
    s.site.db().run("INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME) VALUES (6, 'bystander')");
    MultipartBuilder form = update_form("5");
    form.file("PN_IMG_4", "four.webp", test_png("4")).file("PN_IMG_2", "two.png", test_png("2"));
    Reply r = s.post_form("/api/news/update", form);

    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(true, kNewsUpdated));
    const std::string& t = kNanosText;
    EXPECT_EQ(s.rows("SELECT PN_NAME, PN_DETAIL, PN_STATUS, PN_TYPE, PN_ALLDETAIL_1, PN_ALLDETAIL_2, PN_ALLDETAIL_3,"
                     " PN_ALLDETAIL_4, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT, PN_IMG_1, PN_IMG_2, PN_IMG_3, PN_IMG_4,"
                     " PN_DATE, PN_TIME, PN_STATUSCLOSE, US_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID"),
              (Table{{"แก้ไขแล้ว", "new detail", "ON", "T1", "n1", "n2", "n3", "n4", "somchai", "2024-06-02", "11:00",
                      "one.png", "news_upd_" + t + "_2_two.png", "three.png", "news_upd_" + t + "_4_four.webp",
                      "2024-01-02", "08:00:00", "C", "malee"},
                     {"bystander", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>",
                      "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>",
                      "<NULL>"}}));
    EXPECT_EQ(s.file_content("images/news/news_upd_" + t + "_4_four.webp"), test_png("4"));
}

TEST(NewsPictures, APictureThatCannotBeStoredLeavesItsSlotAlone) {
    const std::string& t = kNanosText;
    {
        SCOPED_TRACE("save: the first slot stays empty, the second is filled");
        EndpointSite s;
        // Blocks the first picture's file name with a directory. The form still succeeds, and the
        // second picture stays in slot 2 and does not move up into the gap.
        std::filesystem::create_directories(s.site.site() / "images/news" / ("news_" + t + "_0_a.png") / "in-the-way");
        MultipartBuilder form = news_form();
        form.file("PN_IMAGES", "a.png", test_png("A")).file("PN_IMAGES", "b.png", test_png("B"));
        EXPECT_EQ(s.post_form("/api/news/save", form).body, outcome_body(true, kNewsSaved));
        EXPECT_EQ(s.rows(kPictureRows), (Table{{"", "news_" + t + "_1_b.png", "", ""}}));
    }
    {
        SCOPED_TRACE("update: slot 2 keeps its picture and slot 4 takes the first picture parameter");
        EndpointSite s;
        add_entry_5(s);
        // The file for slot 2 cannot be made. Its column must then keep "two.png"; overwriting it
        // would leave the entry naming a picture that does not exist.
        std::filesystem::create_directories(s.site.site() / "images/news" / ("news_upd_" + t + "_2_b.png") / "in-the-way");
        MultipartBuilder form = update_form("5");
        form.file("PN_IMG_2", "b.png", test_png("B")).file("PN_IMG_4", "d.png", test_png("D"));
        EXPECT_EQ(s.post_form("/api/news/update", form).body, outcome_body(true, kNewsUpdated));
        EXPECT_EQ(s.rows(kPictureRows), (Table{{"one.png", "two.png", "three.png", "news_upd_" + t + "_4_d.png"}}));
    }
}

// The id "abc" matches no row, and this endpoint reports success all the same.
// /api/promotion/update differs: there an id without a row is answered with an error.
TEST(NewsUpdate, AnIdThatIsNoNumberChangesNothingAndStillSucceeds) {
    EndpointSite s;
    add_entry_5(s);
    const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    Reply r = s.post_form("/api/news/update", update_form("abc"));
    EXPECT_EQ(r.body, outcome_body(true, kNewsUpdated));
    EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
}

// The new picture is on disk before the UPDATE runs, so it remains after the failure. The row is
// compared in full and must still name one.png.
TEST(NewsUpdate, AFailedStatementIsAFailureThatLeavesTheRow) {
    EndpointSite s;
    add_entry_5(s);
    refuse_updates(s);
    const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    MultipartBuilder form = update_form("5");
    form.file("PN_IMG_1", "new.png", test_png("N"));
    EXPECT_EQ(s.post_form("/api/news/update", form).body, outcome_body(false, kSaveFailed));
    EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
    EXPECT_EQ(s.files_in("images/news"), (std::set<std::string>{"news_upd_" + kNanosText + "_1_new.png"}));
}

// The defaults make a valid correction, so a test changes only the argument it is about. The time
// has no seconds, a form that the endpoint must accept.
MultipartBuilder correction_form(const std::string& id, const std::string& name = "ลดราคาปลายปี",
                                 const std::string& date = "2024-12-01", const std::string& time = "18:30",
                                 const std::string& state = "O") {
    MultipartBuilder form;
    form.field("PN_ID", id)
        .field("PN_NAME", name)
        .field("PN_DATE", date)
        .field("PN_TIME", time)
        .field("PN_STATUSCLOSE", state)
        .field("PN_DATEEDIT", "2024-12-02")
        .field("PN_TIMEEDIT", "09:00:00")
        .field("US_NAMEEDIT", "intruder");
    return form;
}

const std::string kCorrected = "แก้ไขข้อมูลเรียบร้อยแล้ว";
// The first seven columns are the ones a correction writes; the last four must keep their old
// values.
const std::string kEntryRows =
    "SELECT PN_NAME, PN_DATE, PN_TIME, PN_STATUSCLOSE, US_NAMEEDIT, PN_DATEEDIT, PN_TIMEEDIT, PN_DETAIL, PN_IMG_1,"
    " PN_STATUS, US_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID";

// Blanks around the title are dropped and "18:30" is stored as "18:30:00". The date and time of
// the edit come from the form, but the editor's name comes from the session, so "intruder" is
// ignored.
TEST(EntryCorrection, ChangesTitleDateTimeAndStateAndRecordsTheSessionsUser) {
    EndpointSite s;
    add_entry_5(s);
    s.site.db().run("INSERT INTO CONFIG.NEWPXR_PROMOTION_NEWS (PN_ID, PN_NAME) VALUES (6, 'bystander')");
    Reply r = s.post_form("/api/promotion/update", correction_form("5", "  ลดราคาปลายปี  "));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, outcome_body(true, kCorrected));
    EXPECT_EQ(s.rows(kEntryRows),
              (Table{{"ลดราคาปลายปี", "2024-12-01", "18:30:00", "O", "somchai", "2024-12-02", "09:00:00", "old detail",
                      "one.png", "S", "malee"},
                     {"bystander", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>", "<NULL>",
                      "<NULL>", "<NULL>"}}));
}

TEST(EntryCorrection, RefusesWhatCannotBeStoredAndChangesNothing) {
    struct Case {
        const char* what;
        MultipartBuilder form;
        std::string message;
    };
    const std::string no_title = "กรุณากรอกหัวข้อ", bad_date = "วันที่หรือเวลาไม่ถูกต้อง",
                      bad_state = "สถานะการแสดงไม่ถูกต้อง", no_entry = "ไม่พบรายการที่ต้องการแก้ไข อาจถูกลบไปแล้ว";
    // Each form breaks one rule and is otherwise valid, so the message shows which check refused
    // it. 2023 is no leap year, which makes its 29 February invalid, and "5x" shows that a number
    // at the start is not enough for an id.
    const Case cases[] = {
        {"a title of blanks only", correction_form("5", " \t "), no_title},
        {"a day that does not exist", correction_form("5", "x", "2023-02-29"), bad_date},
        {"a date in another form", correction_form("5", "x", "01/12/2024"), bad_date},
        {"no date", correction_form("5", "x", ""), bad_date},
        {"an hour past 23", correction_form("5", "x", "2024-12-01", "24:00"), bad_date},
        {"a time without its minutes' second digit", correction_form("5", "x", "2024-12-01", "18:3"), bad_date},
        {"a state other than open or closed", correction_form("5", "x", "2024-12-01", "18:30", "P"), bad_state},
        {"no state", correction_form("5", "x", "2024-12-01", "18:30", ""), bad_state},
        {"an id no row has", correction_form("99"), no_entry},
        {"an id that is no number", correction_form("5x"), no_entry},
    };
    // One site serves all the cases, because none of them may write; the table is compared once
    // after the loop.
    EndpointSite s;
    add_entry_5(s);
    const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.post_form("/api/promotion/update", c.form).body, outcome_body(false, c.message));
    }
    // Compared before the valid correction below, which does change the row.
    EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
    // The last day of February in a leap year is a day.
    EXPECT_EQ(s.post_form("/api/promotion/update", correction_form("5", "x", "2024-02-29", "23:59:59")).body,
              outcome_body(true, kCorrected));
}

// The row exists but the statement fails, so the reply must be the general failure and not the one
// for an entry that was not found.
TEST(EntryCorrection, AFailedStatementIsAFailureThatLeavesTheRow) {
    EndpointSite s;
    add_entry_5(s);
    refuse_updates(s);
    const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    EXPECT_EQ(s.post_form("/api/promotion/update", correction_form("5")).body, outcome_body(false, kSaveFailed));
    EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
}

TEST(NewsTitles, BytesThatAreNoUtf8AreRefusedOnEveryEndpointAndTitlesLoseDirectionControls) {
    const std::string refused = outcome_body(false, "ข้อมูลที่ส่งมามีอักขระที่ระบบอ่านไม่ได้ กรุณาพิมพ์ใหม่แล้วส่งอีกครั้ง");
    // U+202E and U+2066 change the direction of text and are removed; U+2028 separates lines and
    // becomes a space. What remains is two words with one blank between them.
    const std::string title = "\u202Eโปร\u2028ปีใหม่\u2066";
    struct Case {
        const char* path;
        // The second text goes into PN_DETAIL for a promotion and into a field named X for the
        // others. No endpoint needs X, so bad bytes are refused in any field and not only in those
        // that are stored.
        std::function<MultipartBuilder(const std::string& title, const std::string& detail)> form;
    } cases[] = {
        {"/api/promotion/save",
         [](const std::string& t, const std::string& d) {
             MultipartBuilder f = promotion_form(t);
             f.field("PN_DETAIL", d).file("PN_IMAGES", "a.png", test_png("A"));
             return f;
         }},
        {"/api/news/save", [](const std::string& t, const std::string& d) { return news_form(t).field("X", d); }},
        {"/api/news/update",
         [](const std::string& t, const std::string& d) { return update_form("5", t).field("X", d); }},
        {"/api/promotion/update",
         [](const std::string& t, const std::string& d) { return correction_form("5", t).field("X", d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EndpointSite s;
        add_entry_5(s);
        const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
        // Three ways of not being UTF-8: bytes that never occur in it, a "/" encoded in two bytes
        // where one is required, and the encoding of half a surrogate pair.
        for (const char* bytes : {"\xff\xfe", "\xc0\xaf", "\xed\xa0\x80"}) {
            // The bad bytes are sent once in the second text and once in the title, with the other
            // one valid each time.
            EXPECT_EQ(s.post_form(c.path, c.form("ข่าว", std::string("รายละเอียด") + bytes)).body, refused) << bytes;
            EXPECT_EQ(s.post_form(c.path, c.form(std::string("ข่าว") + bytes, "")).body, refused) << bytes;
        }
        EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
        EXPECT_TRUE(s.files_in(".").empty());

        // The same kind of form with valid text goes through on the same site, so the refusals
        // above were due to the bytes alone.
        Reply r = s.post_form(c.path, c.form(title, ""));
        EXPECT_NE(r.body.find("\"success\":true"), std::string::npos) << r.body;
        EXPECT_EQ(s.cell("SELECT PN_NAME FROM CONFIG.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID DESC LIMIT 1"),
                  "โปร ปีใหม่");
    }
}

// Sends one picture form to all four paths; it need not fit each of them, as the request is turned
// away before its fields matter.
TEST(EditingFrame, SessionMethodAndBodyAreCheckedFirst) {
    EndpointSite s;
    add_entry_5(s);
    const Table before = s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS");
    MultipartBuilder form = news_form();
    form.file("PN_IMAGES", "a.png", test_png("A"));
    for (const char* path : {"/api/promotion/save", "/api/news/save", "/api/news/update", "/api/promotion/update"}) {
        SCOPED_TRACE(path);
        // Complete and well formed, but without the session's header, so only the missing login
        // can be the reason for 401.
        Reply anonymous = s.site.client().post(path, form.content_type(), form.body());
        EXPECT_EQ(anonymous.status, 401);

        // Logged in, because otherwise the answer could be 401 and would say nothing about the
        // method.
        Reply get = s.site.client().get(path, s.site.logged_in());
        EXPECT_EQ(get.status, 405);
        EXPECT_EQ(get.body, "Method not allowed\n");

        // Login and method are right here, which leaves the type of the body as the only thing to
        // refuse.
        Reply not_multipart = s.site.client().post(path, "application/x-www-form-urlencoded", "PN_NAME=x",
                                                   s.site.logged_in());
        EXPECT_EQ(not_multipart.status, 400);
        EXPECT_EQ(not_multipart.body, "request Content-Type is not multipart/form-data\n");
        EXPECT_EQ(not_multipart.header("Content-Type"), "text/plain; charset=utf-8");
    }
    // Checked once after all twelve requests: none of them may have changed a row or left a file.
    EXPECT_EQ(s.rows("SELECT * FROM CONFIG.NEWPXR_PROMOTION_NEWS"), before);
    EXPECT_TRUE(s.files_in(".").empty());
}

}  // namespace
