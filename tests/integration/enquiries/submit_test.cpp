// "/api/enquiry" through HTTP: what a visitor's form stores, and every way it is refused.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "enquiries/spam_guard.hpp"
#include "enquiry_site.hpp"

using namespace enquiries_testing;
using namespace std::chrono_literals;

namespace {

// The answer to an enquiry that was stored normally. Above the hourly ceiling the visitor gets a
// different text, although the enquiry is stored then too.
const std::string kThanks = "ได้รับข้อมูลของคุณแล้ว เจ้าหน้าที่จะติดต่อกลับโดยเร็วที่สุด";

// Covers the visitor's fields as well as those the site fills in itself: date, time, status and
// the state of the mail.
const std::string kStored =
    "SELECT EQ_ID, EQ_NAME, EQ_PHONE, EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, EQ_CONSENT, BRAND_NO, "
    "PRODUCT_TECHNAME, EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_NOTE, US_NAMEEDIT, EQ_MAIL, "
    "EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID";

// Shared by accepted and refused requests, as both answer in JSON. An empty message means that the
// text is not checked.
void expect_outcome(const Reply& r, int status, bool success, const std::string& message = "") {
    EXPECT_EQ(r.status, status) << r.body;
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    const auto json = json_of(r);
    // A fatal failure leaves only this helper; the calling test goes on after it.
    ASSERT_TRUE(json.is_object()) << r.body;
    // With the opposite value as default, a reply that lacks the field fails whichever outcome is
    // expected.
    EXPECT_EQ(json.value("success", !success), success) << r.body;
    if (!message.empty()) EXPECT_EQ(json.value("message", ""), message);
}

TEST(EnquirySubmit, StoresTheFormNormalisedAsANewEnquiryOfTheClocksMoment) {
    // Mail changes two things: with it the row is stored with EQ_MAIL "P" and the mail side is
    // woken once; without it the column stays NULL and nothing is woken.
    for (bool mail : {false, true}) {
        SCOPED_TRACE(mail ? "with mail" : "without mail");
        EnquirySite s({.mail = mail});
        // The phone is brought to its local form: blanks and dashes go and +66 becomes 0, so " +66
        // 81-234-5678 " is stored as "0812345678". The name below loses only its outer blanks.
        HeaderList form = with(s.valid_form(), "phone", " +66 81-234-5678 ");
        form = with(form, "name", "  สมชาย ใจดี ");
        Reply r = s.submit(form);
        expect_outcome(r, 200, true, kThanks);
        EXPECT_EQ(s.rows(kStored),
                  (Table{{"1", "สมชาย ใจดี", "0812345678", "<NULL>", kRangsit, "evening", "สนใจผ่อน ดาวน์เท่าไร", "Y",
                          "HO", "PCX160", "Honda PCX 160", "/product_motorcycle/HO/PCX160", "2026-12-15", "10:05:09",
                          "N", "<NULL>", "<NULL>", mail ? "P" : "<NULL>", "0"}}));
        EXPECT_EQ(s.mail_wakes, mail ? 1 : 0);
    }
}

TEST(EnquirySubmit, AGeneralEnquiryWithoutModelBranchOrContactTime) {
    EnquirySite s;
    HeaderList form = s.valid_form();
    for (const char* field : {"brand", "tech", "model_name", "branch", "contact_time", "message"}) {
        // A null value takes the field out of the form, which is not the same as sending it empty.
        form = with(form, field, nullptr);
    }
    // It starts with a slash like a path, but a browser reads two slashes as the start of another
    // host. The enquiry is accepted and "/" is stored instead.
    form = with(form, "page", "//evil.example/");
    form = with(form, "line_id", "somchai.j");
    expect_outcome(s.submit(form), 200, true);
    // Omitted fields are stored as empty text, except the contact time, which becomes "any".
    EXPECT_EQ(s.rows("SELECT EQ_LINE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, BRAND_NO, PRODUCT_TECHNAME, "
                     "EQ_MODEL_NAME, EQ_PAGE FROM CONFIG.NEWPXR_ENQUIRY"),
              (Table{{"somchai.j", "", "any", "", "", "", "", "/"}}));
}

TEST(EnquirySubmit, FieldsToCorrectAre422WithTheirMessagesAndNothingIsStored) {
    struct Case {
        const char* what;
        HeaderList changes;  // value "<none>": the field left out
        // In alphabetical order, because the JSON object is walked in the order of its keys; a new
        // case must list its fields the same way.
        std::vector<std::string> fields;
    } cases[] = {
        {"a landline", {{"phone", "02-123-4567"}}, {"phone"}},
        {"no name, no consent", {{"name", "   "}, {"consent", "<none>"}}, {"consent", "name"}},
        {"a branch that does not exist", {{"branch", "สาขาเชียงใหม่"}}, {"branch"}},
        {"a Thai LINE ID and an unknown time", {{"line_id", "ไลน์"}, {"contact_time", "night"}},
         {"contact_time", "line_id"}},
        {"an empty form but for the stamp", {{"name", "<none>"}, {"phone", "<none>"}, {"consent", "<none>"}},
         {"consent", "name", "phone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnquirySite s({.mail = true});
        HeaderList form = s.valid_form();
        for (const auto& [name, value] : c.changes) form = with(form, name, value == "<none>" ? nullptr : value.c_str());
        Reply r = s.submit(form);
        expect_outcome(r, 422, false, "กรุณาตรวจข้อมูลที่ทำเครื่องหมายไว้แล้วส่งอีกครั้ง");
        const auto errors = json_of(r)["errors"];
        ASSERT_TRUE(errors.is_object()) << r.body;
        std::vector<std::string> fields;
        for (const auto& [field, message] : errors.items()) {
            // The type is tested first, as get<std::string>() would throw on anything else and end
            // the test before the other fields are looked at.
            EXPECT_TRUE(message.is_string() && !message.get<std::string>().empty()) << field;
            fields.push_back(field);
        }
        EXPECT_EQ(fields, c.fields);
        // One wrong field is enough to keep the whole form out of the table, and without a stored
        // enquiry no mail is due.
        EXPECT_EQ(s.enquiry_count(), 0u);
        EXPECT_EQ(s.mail_wakes, 0);
    }
}

TEST(EnquirySubmit, RobotsAndStaleFormsAreTurnedAway) {
    struct Case {
        const char* what;
        std::string stamp;  // "<fresh>": 10 s old
        const char* trap;
        int status;
        bool success;
        // Kept apart from success because the two differ for the hidden field: the sender gets the
        // same 200 and success as a person, but nothing is stored and no mail is woken.
        bool stored;
    };
    EnquirySite maker;
    // One character of a real stamp is replaced, by 'B' if it is 'A' and by 'A' otherwise, so the
    // result differs from the original whatever the stamp contains.
    const std::string forged = [&] {
        std::string s = maker.stamp();
        s[s.size() - 2] = s[s.size() - 2] == 'A' ? 'B' : 'A';
        return s;
    }();
    const Case cases[] = {
        {"a person", "<fresh>", "", 200, true, true},
        {"the hidden field filled", "<fresh>", "https://spam.example", 200, true, false},
        {"no stamp", "", "", 400, false, false},
        {"a forged stamp", forged, "", 400, false, false},
        {"a stamp of another key", "x.y", "", 400, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnquirySite s({.mail = true});
        HeaderList form = with(s.valid_form(), "website", c.trap);
        // The form already carries a usable stamp from valid_form(); it is replaced only where the
        // case brings its own.
        if (c.stamp != "<fresh>") form = with(form, "form_stamp", c.stamp.c_str());
        expect_outcome(s.submit(form), c.status, c.success);
        EXPECT_EQ(s.enquiry_count(), c.stored ? 1u : 0u);
        EXPECT_EQ(s.mail_wakes, c.stored ? 1 : 0);
    }
}

TEST(EnquirySubmit, AStampIsAcceptedFromThreeSecondsToADayAfterThePageWasMade) {
    // Both edges of the lower limit are tried: 2 s is too early and 3 s is enough. Too early is
    // answered with 429 and too old with 400.
    struct Case {
        std::chrono::seconds age;
        int status;
    } cases[] = {{0s, 429}, {2s, 429}, {3s, 200}, {23h, 200}, {24h + 1s, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age.count());
        EnquirySite s;
        // Made directly by the site's function, so its age is zero until the clock is moved. The
        // stamp() of the fixture would not do, as it can be sent at once without being refused as
        // too early.
        const std::string stamp = enquiries::form_stamp(s.site.app());
        s.advance(c.age);
        Reply r = s.submit(with(s.valid_form(), "form_stamp", stamp.c_str()));
        expect_outcome(r, c.status, c.status == 200);
        EXPECT_EQ(s.enquiry_count(), c.status == 200 ? 1u : 0u);
    }
}

TEST(EnquirySubmit, AtMostThreeEnquiriesFromOneAddressInTenMinutes) {
    EnquirySite s;
    // Forms sent back to be corrected do not count.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.submit(with(s.valid_form(), "phone", "123")).status, 422);
    // These are accepted at minutes 0, 1 and 2, which leaves the clock at minute 3. valid_form()
    // is called anew each time because a stamp serves only one enquiry.
    for (int i = 0; i < 3; ++i) {
        expect_outcome(s.submit(s.valid_form()), 200, true);
        s.advance(1min);
    }
    Reply refused = s.submit(s.valid_form());
    expect_outcome(refused, 429, false, "ส่งข้อมูลหลายครั้งเกินไป กรุณารอสักครู่หรือโทรหาเราโดยตรง");
    EXPECT_EQ(s.enquiry_count(), 3u);
    // The clock is now at minute 11, so the enquiry of minute 0 has left the window and there is
    // room for one more.
    s.advance(8min);  // ten minutes after the first
    expect_outcome(s.submit(s.valid_form()), 200, true);
    EXPECT_EQ(s.enquiry_count(), 4u);
}

TEST(EnquirySubmit, OnlyAPostFromThisSitesPages) {
    struct Case {
        const char* what;
        const char* method;
        HeaderList headers;
        int status;
    };
    EnquirySite s;
    // The port is part of an origin and has to be asked of the running site. The case with port 1
    // shows that the same host on another port is refused.
    const std::string own = "http://127.0.0.1:" + std::to_string(s.site.port());
    const Case cases[] = {
        {"from the site's own page", "POST", {{"Origin", own}}, 200},
        {"from another site", "POST", {{"Origin", "https://evil.example"}}, 403},
        {"a referer of another site", "POST", {{"Referer", "https://evil.example/form.html"}}, 403},
        {"the same host on another port", "POST", {{"Origin", "http://127.0.0.1:1"}}, 403},
        {"a GET", "GET", {}, 405},
        {"a PUT", "PUT", {}, 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One site serves all the cases, so the count is taken anew each time and only the
        // difference is checked.
        const std::size_t before = s.enquiry_count();
        HeaderList headers = c.headers;
        // request() is given a finished body, so the type of the form has to be named by hand.
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        // The GET and the PUT carry the same valid form, so the method alone accounts for their
        // 405.
        Reply r = s.site.client().request(c.method, kSubmit, headers, testing_support::form_encode(s.valid_form()));
        expect_outcome(r, c.status, c.status == 200);
        EXPECT_EQ(s.enquiry_count(), before + (c.status == 200 ? 1 : 0));
    }
}

TEST(EnquirySubmit, AnOversizedFormIsRefusedUnread) {
    EnquirySite s;
    // 71,680 bytes of text. As a mere field error a long message would give 422; 413 shows that
    // the size is judged before the fields are.
    Reply r = s.submit(with(s.valid_form(), "message", std::string(70 * 1024, 'a').c_str()));
    expect_outcome(r, 413, false);
    EXPECT_EQ(s.enquiry_count(), 0u);
}

}  // namespace

namespace {

// A form stamp serves one enquiry, on whichever instance it arrives: a replay is refused
// and stores nothing. A form sent back to be corrected keeps its stamp, and the reply to a
// stored enquiry carries the stamp of the form's next sending.
TEST(EnquiryStamp, ServesOneEnquiryOnEveryInstanceOfTheSite) {
    EnquirySite first({.mail = true});
    // A second instance on the database of the first. It is declared after the first, which its
    // options point to, and so is destroyed before it.
    EnquirySite second({.mail = true, .same_database = &first});
    // Kept unchanged, so that each sending below carries the same stamp. The comparison with
    // form.back() further down relies on the stamp being the last field of valid_form().
    const HeaderList form = first.valid_form();

    EXPECT_EQ(first.submit(with(form, "phone", "12")).status, 422) << "to be corrected: the stamp stays unused";
    Reply stored = first.submit(form);
    expect_outcome(stored, 200, true, kThanks);
    const auto json = json_of(stored);
    // True as the default, so that a reply without the field fails.
    EXPECT_EQ(json.value("busy", true), false);
    const std::string next = json.value("stamp", "");
    ASSERT_FALSE(next.empty());
    EXPECT_NE(next, form.back().second);

    // The second instance has not seen this form before. It can refuse it only because used stamps
    // are recorded in the shared database and not in the memory of the first.
    for (EnquirySite* instance : {&first, &second}) {
        Reply replayed = instance->submit(form);
        expect_outcome(replayed, 409, false, "แบบฟอร์มนี้ส่งถึงเราแล้ว หากต้องการส่งข้อมูลอีกครั้ง กรุณาโหลดหน้านี้ใหม่");
    }
    EXPECT_EQ(first.enquiry_count(), 1u);
    // Added up over both instances: the one stored enquiry wakes the mail once, and neither replay
    // wakes it again.
    EXPECT_EQ(first.mail_wakes + second.mail_wakes, 1);

    // The stamp of the reply, once a person could have filled the form again.
    first.advance(std::chrono::seconds(5));
    // Each instance has its own clock. The second must be moved along as well, or it would judge
    // the age of the stamp by the earlier time and not see the five seconds pass.
    second.set_clock(first.now());
    expect_outcome(second.submit(with(form, "form_stamp", next.c_str())), 200, true);
    EXPECT_EQ(first.enquiry_count(), 2u);
    // One row for each stored enquiry. The form sent back with 422 and the two replays added none.
    EXPECT_EQ(first.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_FORM_STAMP"), (Table{{"2"}}));
}

// Two stamps made in the same second are two stamps: two visitors who opened the page
// at once each get their enquiry stored.
TEST(EnquiryStamp, FormsMadeInTheSameSecondAreNoReplays) {
    EnquirySite s;
    // The clock is not moved between the two calls, so the stamps cannot differ by their time.
    const std::string a = s.stamp(), b = s.stamp();
    EXPECT_NE(a, b);
    expect_outcome(s.submit(with(s.valid_form(), "form_stamp", a.c_str())), 200, true);
    expect_outcome(s.submit(with(with(s.valid_form(), "form_stamp", b.c_str()), "phone", "0899999999")), 200, true);
    EXPECT_EQ(s.enquiry_count(), 2u);
}

// A form sent as many: each from an address of its own behind the site's proxy.
HeaderList from_client(const std::string& address) { return {{"X-Forwarded-For", address}}; }

// Behind the site's reverse proxy, the client is the address it names; one IPv6 client
// holds a whole /64 and counts as one however many of its addresses it uses.
TEST(EnquiryLimit, AnIpv6ClientIsCountedByItsSlash64) {
    EnquirySite s({.trusted_proxies = {"127.0.0.1"}});
    int stored = 0, refused = 0;
    for (int i = 1; i <= 12; ++i) {
        // The first four groups stay the same while the rest changes: i = 1 gives
        // 2001:db8:0:7:61::1 and i = 2 gives 2001:db8:0:7:c2::2. Counted by full address, all
        // twelve would be accepted.
        Reply r = s.submit(s.valid_form(), from_client(fmt::format("2001:db8:0:7:{:x}::{:x}", i * 97, i)));
        (r.status == 200 ? stored : refused) += 1;
        // The line above counts anything but 200 as refused; this check keeps an unrelated error
        // from passing for a refusal.
        EXPECT_TRUE(r.status == 200 || r.status == 429) << r.status << " " << r.body;
    }
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(refused, 9);
    // Another /64 of the same provider, and an IPv4 client, are other clients.
    expect_outcome(s.submit(s.valid_form(), from_client("2001:db8:0:8::1")), 200, true);
    expect_outcome(s.submit(s.valid_form(), from_client("203.0.113.9")), 200, true);
    // Three from the shared /64 and one from each of the two other clients.
    EXPECT_EQ(s.enquiry_count(), 5u);
}

// A flood from many addresses, each within its own limit: beyond the site's ceiling of
// the hour every enquiry is still stored, as likely spam the staff can filter, and
// the visitor is asked to call or use LINE; an hour later the site accepts again.
TEST(EnquiryLimit, AFloodFromManyAddressesIsKeptAsFlaggedBeyondTheHourlyCeiling) {
    EnquirySite s({.mail = true, .trusted_proxies = {"127.0.0.1"}});
    // Lowered so that twelve enquiries are enough to pass it; the limit for a single address is
    // not affected.
    s.site.app().enquiry_max_per_hour = 5;
    std::vector<bool> busy;
    for (int i = 1; i <= 12; ++i) {
        // A new address each time, so no client reaches its own limit of three and only the
        // ceiling of the whole site can act.
        Reply r = s.submit(with(s.valid_form(), "name", fmt::format("ลูกค้า {}", i).c_str()),
                           from_client(fmt::format("198.51.100.{}", i)));
        ASSERT_EQ(r.status, 200) << r.body;
        busy.push_back(json_of(r).value("busy", false));
        if (busy.back()) {
            EXPECT_EQ(json_of(r).value("message", ""),
                      "ได้รับข้อมูลของคุณแล้ว แต่ขณะนี้มีผู้ติดต่อเข้ามาจำนวนมาก เจ้าหน้าที่อาจติดต่อกลับช้ากว่าปกติ "
                      "หากต้องการคำตอบเร็ว กรุณาโทรหาเราหรือแชททาง LINE");
        }
        // Twelve steps of 30 seconds: the enquiries arrive between 0:00 and 5:30, and the clock
        // stands at 6:00 after the loop.
        s.advance(std::chrono::seconds(30));
    }
    EXPECT_EQ(busy, (std::vector<bool>{false, false, false, false, false, true, true, true, true, true, true, true}));
    // COUNT(EQ_SPAM) skips NULLs and so counts the flagged rows: 12 - 5 = 7. The smallest flagged
    // id, 6, shows that the flags begin right after the fifth enquiry.
    EXPECT_EQ(s.rows("SELECT COUNT(*), COUNT(EQ_SPAM), MIN(CASE WHEN EQ_SPAM = 'Y' THEN EQ_ID END) "
                     "FROM CONFIG.NEWPXR_ENQUIRY"),
              (Table{{"12", "7", "6"}}));
    EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_MAIL = 'P'"), (Table{{"12"}}))
        << "every one waits for its mail: its own, or the digest";
    // The list the staff see must divide the twelve in the same way as the table: 7 with the flag
    // and 5 without.
    const auto flagged = json_of(s.get("/api/enquiry/list?spam=Y"));
    EXPECT_EQ(flagged.value("recordsFiltered", 0), 7);
    EXPECT_EQ(json_of(s.get("/api/enquiry/list?spam=N")).value("recordsFiltered", 0), 5);
    Reply page = s.get("/backend_setting/main_enquiry.html");
    EXPECT_NE(page.body.find("<strong>7</strong> สงสัยว่าเป็นสแปม</a>"), std::string::npos);
    EXPECT_NE(page.body.find("<strong>5</strong> รอติดต่อ"), std::string::npos) << "the flagged wait apart";

    // An hour after the first five were accepted, the window has room again.
    s.advance(std::chrono::minutes(55));
    // The clock is at 61 minutes, so the enquiries of 0:00 and 0:30 are over an hour old. The
    // seven flagged ones are all younger than that; if they counted towards the ceiling of five,
    // this one would be flagged too.
    Reply later = s.submit(s.valid_form(), from_client("198.51.100.200"));
    EXPECT_EQ(json_of(later).value("busy", true), false) << later.body;
}

}  // namespace
