// The back office's enquiry endpoints through HTTP: follow-up, delete, the CSV export and
// the retention setting, each closed to visitors.
#include <gtest/gtest.h>

#include "dealer/dealer_settings.hpp"
#include "enquiry_site.hpp"

using namespace enquiries_testing;

namespace {

// Read before and after a request and compared as a whole, so any row a refused request touched
// shows up. The fixed order matters because tables compare row by row, and a NULL reads as
// "<NULL>", apart from an empty note, which reads as "".
const std::string kFollowUps =
    "SELECT EQ_ID, EQ_STATUS, EQ_NOTE, US_NAMEEDIT, EQ_DATEEDIT, EQ_TIMEEDIT FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID";
// For the tests that ask which enquiries are left, after a delete or a change of the retention
// period.
const std::string kIds = "SELECT EQ_ID FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID";

// The outcome object's success and message.
std::pair<bool, std::string> outcome(const Reply& r) {
    // Many refusals also come as 200 with success false, so this check alone says nothing about
    // whether the request was carried out; callers must look at the pair.
    EXPECT_EQ(r.status, 200) << r.body;
    const auto json = json_of(r);
    // value() throws on anything but a JSON object. The failure is recorded with ADD_FAILURE
    // because a fatal ASSERT cannot be used in a function that returns a value.
    if (!json.is_object()) {
        ADD_FAILURE() << "no JSON object: " << r.body;
        return {false, ""};
    }
    return {json.value("success", false), json.value("message", "")};
}

// Three states are tried on each endpoint: no session (401), a session with a foreign Origin
// (403), and a session with the wrong method (405).
TEST(EnquiryStaffEndpoints, AreClosedWithoutASessionAndToOtherSites) {
    EnquirySite s;
    s.add_enquiries();
    const Table before = s.rows(kFollowUps);
    // The session headers are complete, so the 403 below can come only from the added Origin and
    // not from a missing login.
    HeaderList foreign = s.site.logged_in();
    foreign.emplace_back("Origin", "https://evil.example");
    for (const std::string& path : {kFollowUp, kDelete, kSettings}) {
        SCOPED_TRACE(path);
        // One body for three endpoints, each reading its own fields. Let through, it would change
        // something every time: row 3 updated, row 3 deleted, or the older enquiries removed by a
        // one-month retention, so the comparison at the end has something to catch.
        const std::string body = R"({"id":3,"status":"C","note":"x","retentionMonths":1})";
        EXPECT_EQ(s.site.client().post(path, "application/json", body).status, 401);
        EXPECT_EQ(s.site.client().post(path, "application/json", body, foreign).status, 403);
        // s.get() sends the session, unlike site.client().get() below, so it is the method that is
        // refused here.
        EXPECT_EQ(s.get(path).status, 405);
    }
    Reply csv = s.site.client().get(kExport);
    EXPECT_EQ(csv.status, 401);
    // The name of enquiry 3 must not reach a visitor, not even in the body of the refusal.
    EXPECT_EQ(csv.body.find("สมชาย"), std::string::npos);
    EXPECT_EQ(s.rows(kFollowUps), before);
}

// The body names no staff member, so "somchai" in the stored row has to come from the session. The
// edit date and time match the dateEdit and timeEdit that were sent.
TEST(EnquiryFollowUp, MovesAnEnquiryOnWithANoteAndTheStaffMember) {
    EnquirySite s;
    s.add_enquiries();
    auto [success, message] = outcome(s.post_json(
        kFollowUp, R"({"id":3,"status":"C","note":"โทรแล้ว นัดดูรถเสาร์นี้","dateEdit":"2026-12-15","timeEdit":"10:30:00"})"));
    EXPECT_TRUE(success);
    EXPECT_EQ(message, "บันทึกแล้ว");
    // Rows 1 and 2 are listed too: an update that reached beyond id 3 would change their status,
    // note or editor.
    EXPECT_EQ(s.rows(kFollowUps), (Table{{"1", "W", "ซื้อแล้ว", "malee", "<NULL>", "<NULL>"},
                                         {"2", "C", "", "malee", "<NULL>", "<NULL>"},
                                         {"3", "C", "โทรแล้ว นัดดูรถเสาร์นี้", "somchai", "2026-12-15", "10:30:00"}}));
}

TEST(EnquiryFollowUp, RefusesWhatItCannotRecordAndChangesNothing) {
    struct Case {
        const char* what;
        std::string body;
        // 200 with success false when the request can be read but not carried out, 400 when the
        // body is not valid JSON, which includes broken UTF-8 and a lone surrogate escape.
        int status;
        const char* message;
    } cases[] = {
        {"an unknown enquiry", R"({"id":99,"status":"C","note":""})", 200, "ไม่พบรายการนี้ อาจถูกลบไปแล้ว"},
        {"an unknown state", R"({"id":3,"status":"X","note":""})", 200, "สถานะไม่ถูกต้อง"},
        {"no state", R"({"id":3,"note":"a"})", 200, "สถานะไม่ถูกต้อง"},
        {"a state in lower case", R"({"id":3,"status":"c","note":""})", 200, "สถานะไม่ถูกต้อง"},
        {"a note of 1001 characters", R"({"id":3,"status":"C","note":")" + std::string(1001, 'n') + "\"}", 200,
         "บันทึกยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)"},
        // 1,000 characters, but 1,001 UTF-16 units: more than the column holds.
        {"a note of 999 characters and an emoji", R"({"id":3,"status":"C","note":")" + std::string(999, 'n') +
                                                       "\U0001F600\"}",
         200, "บันทึกยาวเกินไป (ไม่เกิน 1,000 ตัวอักษร)"},
        {"a note with bytes that are no UTF-8", "{\"id\":3,\"status\":\"C\",\"note\":\"\xff\xfe\"}", 400,
         "Invalid request"},
        {"a note with a lone surrogate", R"({"id":3,"status":"C","note":"\ud800"})", 400, "Invalid request"},
        {"no JSON", "id=3&status=C", 400, "Invalid request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new site for each case, so that a change made by one case cannot disturb the snapshot
        // of the next.
        EnquirySite s;
        s.add_enquiries();
        const Table before = s.rows(kFollowUps);
        Reply r = s.post_json(kFollowUp, c.body);
        EXPECT_EQ(r.status, c.status);
        const auto json = json_of(r);
        // The default is the opposite of what is expected: a reply without the success field
        // yields true and fails.
        EXPECT_EQ(json.value("success", true), false) << r.body;
        EXPECT_EQ(json.value("message", ""), c.message);
        EXPECT_EQ(s.rows(kFollowUps), before);
    }
}

TEST(EnquiryFollowUp, ANoteOfAThousandThaiCharactersIsKept) {
    EnquirySite s;
    s.add_enquiries();
    std::string note;
    // Each of these letters takes three bytes in UTF-8, so the note is 3,000 bytes but 1,000
    // UTF-16 units. A limit counted in bytes would refuse it.
    for (int i = 0; i < 1000; ++i) note += "ก";
    EXPECT_TRUE(outcome(s.post_json(kFollowUp, R"({"id":2,"status":"L","note":")" + note + "\"}")).first);
    EXPECT_EQ(s.rows("SELECT EQ_STATUS, EQ_NOTE FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = 2"), (Table{{"L", note}}));
    // At its limit with an emoji: 998 characters and one of two units.
    const std::string at_limit = note.substr(0, 998 * 3) + "\U0001F600";
    // substr counts bytes, so 998 * 3 cuts exactly between two letters. 998 units and two for the
    // emoji make 1,000, one less than the refused note of 999 letters and an emoji. This
    // overwrites the note stored above.
    EXPECT_TRUE(outcome(s.post_json(kFollowUp, R"({"id":2,"status":"C","note":")" + at_limit + "\"}")).first);
    // Comparing the whole text also catches a note that was cut short or an emoji that was lost in
    // storage.
    EXPECT_EQ(s.rows("SELECT EQ_NOTE FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = 2"), (Table{{at_limit}}));
}

TEST(EnquiryDelete, RemovesThatEnquiryOnly) {
    EnquirySite s;
    s.add_enquiries();
    auto [success, message] = outcome(s.post_json(kDelete, R"({"id":2})"));
    EXPECT_TRUE(success);
    EXPECT_EQ(message, "ลบแล้ว");
    EXPECT_EQ(s.rows(kIds), (Table{{"1"}, {"3"}}));
    // Sent between the two deletes: the last check of the ids covers this request as well.
    EXPECT_EQ(s.post_json(kDelete, "not json").status, 400);
    // Deleted already (another staff member was quicker): said, not passed off as done.
    auto [again, why] = outcome(s.post_json(kDelete, R"({"id":2})"));
    // outcome() expects status 200 here too; the second delete differs only in success and
    // message.
    EXPECT_FALSE(again);
    EXPECT_EQ(why, "ไม่พบรายการนี้ อาจถูกลบไปแล้ว");
    EXPECT_EQ(s.rows(kIds), (Table{{"1"}, {"3"}}));
}

// The ids of the export's rows, in order (no cell of the test data holds a line break).
std::vector<std::string> exported_ids(const std::string& csv) {
    std::vector<std::string> ids;
    // The first line break ends the header line, so the header never gives an id.
    std::size_t start = csv.find("\r\n");
    // The last row also ends in a line break. With "h\r\n3,a\r\n2,b\r\n", 13 bytes long, the
    // breaks are at 1, 6 and 11; the first two lead to "3" and "2", and 11 + 2 is not below 13, so
    // the loop ends. A file with nothing but a header gives an empty list.
    while (start != std::string::npos && start + 2 < csv.size()) {
        start += 2;
        // The id is the first cell: from the start of the row up to its first comma.
        ids.push_back(csv.substr(start, csv.find(',', start) - start));
        start = csv.find("\r\n", start);
    }
    return ids;
}

TEST(EnquiryExport, AFileOfWhatTheFiltersSelectNewestFirst) {
    EnquirySite s;
    s.add_enquiries();
    // The order of the ids is part of the expectation. Both date limits are inclusive: from and to
    // on 2026-11-20 still select enquiry 2, and a from of 2026-12-16, the day after enquiry 3,
    // selects none.
    struct Case {
        std::string query;
        std::vector<std::string> ids;
    } cases[] = {
        {"", {"3", "2", "1"}},
        {"?status=N", {"3"}},
        {"?status=C", {"2"}},
        {"?status=L", {}},
        {"?branch=%E0%B8%AA%E0%B8%B2%E0%B8%82%E0%B8%B2%E0%B8%9A%E0%B8%B2%E0%B8%87%E0%B8%99%E0%B8%B2", {"1"}},
        {"?from=2026-11-01", {"3", "2"}},
        {"?to=2026-11-20", {"2", "1"}},
        {"?from=2026-11-20&to=2026-11-20", {"2"}},
        {"?from=2026-12-16", {}},
        {"?q=pcx", {"3"}},              // the model, whatever the case
        {"?q=0899999999", {"2"}},       // the phone
        {"?q=089-999-9999", {"2"}},     // the phone as people write it
        {"?q=%E0%B8%9C%E0%B9%88%E0%B8%AD%E0%B8%99", {"2"}},  // "ผ่อน" in a message
        {"?q=somchai", {"3"}},          // the LINE ID
        {"?q=nobody", {}},
        {"?status=W&from=2026-11-01", {}},
        {"?status=W&branch=&q=", {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        Reply r = s.get(kExport + c.query);
        // Fatal, so the first failing query ends the test and the queries after it are not run.
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.header("Content-Type"), "text/csv; charset=utf-8");
        // The date in the file name is the test clock's day, not that of the machine running the
        // test.
        EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"enquiries-2026-12-15.csv\"");
        // The file holds names and phone numbers, so no cache may keep a copy.
        EXPECT_EQ(r.header("Cache-Control"), "no-store");
        // The three bytes at the front are the UTF-8 byte order mark, by which Excel recognises
        // the encoding; without it Thai text may open garbled.
        ASSERT_TRUE(r.body.starts_with("\xEF\xBB\xBF" "เลขที่,วันที่,เวลา,ชื่อ,เบอร์มือถือ,")) << r.body.substr(0, 80);
        // A filter that selects nothing still gives 200 and the header line, with no rows after
        // it.
        EXPECT_EQ(exported_ids(r.body), c.ids);
    }
}

TEST(EnquiryExport, CellsAreWrittenForSpreadsheets) {
    EnquirySite s;
    s.add_enquiries();
    Reply r = s.get(kExport);
    ASSERT_EQ(r.status, 200);
    // Each expected line has a line break on both sides, so a match means a whole row. The name of
    // enquiry 2 begins with "=", which a spreadsheet would run as a formula; the apostrophe
    // written before it makes the cell plain text. Codes are exported as their Thai labels, such
    // as the one for status N in row 3.
    for (const char* line : {
             "\r\n3,2026-12-15,10:00,สมชาย ใจดี,061-234-5678,somchai,สาขารังสิต,ช่วงเย็น (17:00–20:00 น.),Honda PCX 160,"
             "HO/PCX160,สนใจ PCX สีดำ,ใหม่,,,/product_motorcycle/HO/PCX160\r\n",
             "\r\n2,2026-11-20,14:30,\"'=cmd|' /C calc'!A0\",089-999-9999,evil.one,ไม่ระบุ,ช่วงเช้า (9:00–12:00 น.),,,"
             "ผ่อนได้ไหม,ติดต่อแล้ว,,malee,/enquiry.html\r\n",
         }) {
        EXPECT_NE(r.body.find(line), std::string::npos) << "missing:" << line << "\nin:\n" << r.body;
    }
}

TEST(EnquirySettings, KeepsFromNoneToTenYearsOfEnquiries) {
    // The accepted range is 0 to 120, both ends included. A number outside it, or none, is refused
    // with 200 and success false; a value of the wrong type or a body that is no JSON gets 400.
    struct Case {
        std::string body;
        int status;
        bool success;
        const char* stored;  // the setting afterwards; nullptr: none
    } cases[] = {
        {R"({"retentionMonths":0})", 200, true, "0"},
        {R"({"retentionMonths":24})", 200, true, "24"},
        {R"({"retentionMonths":120})", 200, true, "120"},
        {R"({"retentionMonths":121})", 200, false, nullptr},
        {R"({"retentionMonths":-1})", 200, false, nullptr},
        {R"({})", 200, false, nullptr},
        {R"({"retentionMonths":"24"})", 400, false, nullptr},
        {"retentionMonths=24", 400, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EnquirySite s;
        s.add_enquiries();
        Reply r = s.post_json(kSettings, c.body);
        EXPECT_EQ(r.status, c.status);
        // The default is the opposite of the expected value, so a missing success field fails in
        // both directions.
        EXPECT_EQ(json_of(r).value("success", !c.success), c.success) << r.body;
        const Table stored = s.rows("SELECT ST_VALUE, US_NAMEEDIT FROM CONFIG.NEWPXR_SETTING "
                                    "WHERE ST_NAME = 'enquiry_retention_months'");
        // A refused value must leave no row at all; an accepted one is stored together with the
        // name of the staff member who set it.
        EXPECT_EQ(stored, (c.stored ? Table{{c.stored, "somchai"}} : Table{}));
        EXPECT_EQ(s.rows(kIds), (Table{{"1"}, {"2"}, {"3"}})) << "nothing is older than two years";
    }
}

// The steps build on each other: one site, whose remaining enquiries and clock carry over from
// each saving to the next.
TEST(EnquirySettings, AShorterPeriodDeletesWhatItNoLongerKeeps) {
    EnquirySite s;
    s.add_enquiries();
    // Today is 15 December: one month keeps 15 November on, two months 15 October on.
    auto [success, message] = outcome(s.post_json(kSettings, R"({"retentionMonths":2})"));
    EXPECT_TRUE(success);
    EXPECT_EQ(message, "บันทึกแล้ว: เก็บข้อมูลการติดต่อ 2 เดือน (ลบรายการที่เก่ากว่านั้น 1 รายการ)");
    EXPECT_EQ(s.rows(kIds), (Table{{"2"}, {"3"}}));
    std::tie(success, message) = outcome(s.post_json(kSettings, R"({"retentionMonths":1})"));
    EXPECT_TRUE(success);
    EXPECT_EQ(s.rows(kIds), (Table{{"2"}, {"3"}})) << "20 November is within a month";
    s.advance(std::chrono::days(6));  // 21 December keeps 21 November on
    // The same value as before is saved again, yet enquiry 2 is now deleted and counted in the
    // message: the clean-up runs on each saving, not only when the number changes.
    std::tie(success, message) = outcome(s.post_json(kSettings, R"({"retentionMonths":1})"));
    EXPECT_EQ(message, "บันทึกแล้ว: เก็บข้อมูลการติดต่อ 1 เดือน (ลบรายการที่เก่ากว่านั้น 1 รายการ)");
    EXPECT_EQ(s.rows(kIds), (Table{{"3"}}));
    // Zero means no limit, not "keep nothing": enquiry 3 is still there afterwards.
    std::tie(success, message) = outcome(s.post_json(kSettings, R"({"retentionMonths":0})"));
    EXPECT_EQ(message, "บันทึกแล้ว: เก็บข้อมูลการติดต่อไว้ตลอด");
    EXPECT_EQ(s.rows(kIds), (Table{{"3"}}));
    EXPECT_EQ(s.rows("SELECT ST_VALUE FROM CONFIG.NEWPXR_SETTING"), (Table{{"0"}})) << "one row, written over";
}

}  // namespace
