// The staff's e-mail about new enquiries, sent by the background worker through a real
// SMTP server (aiosmtpd): each enquiry once, nothing lost while the server is down, given
// up after the most tries; and the worker's thread leaves stop signals to the server.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <fstream>
#include <set>
#include <thread>

#include "child_process.hpp"
#include "enquiries/background.hpp"
#include "enquiry_site.hpp"
#include "temp_dir.hpp"
#include "test_smtp_server.hpp"

using namespace enquiries_testing;
using namespace std::chrono_literals;
using mail_testing::TestSmtpServer;

namespace {

// all_in() reads column 1 of this result and the give-up test compares whole rows, so the columns
// and the order by id must stay as they are.
const std::string kMailStates = "SELECT EQ_ID, EQ_MAIL, EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY ORDER BY EQ_ID";

core::MailSettings mail_to(std::uint16_t port) {
    core::MailSettings m;
    m.smtp.host = "127.0.0.1";
    m.smtp.port = port;
    m.smtp.tls = mail::SmtpSettings::Tls::None;
    m.smtp.timeout = 10s;
    m.from = "website@tarvo.test";
    m.to = {"sales@tarvo.test"};
    return m;
}

// Retries every few milliseconds; after a success the next round only when woken.
enquiries::Pacing quick(std::int64_t max_tries = 1000) {
    // With at most 50 ms between tries, three failed ones fit easily into the 30 s of
    // eventually(). The default of 1000 tries leaves room to start a server late before an enquiry
    // is given up.
    return {.first_retry = 10ms, .longest_retry = 50ms, .max_tries = max_tries, .purge_every = 1h};
}
enquiries::Pacing only_when_woken() {
    // An hour between rounds is far longer than eventually() waits, so a test that sees a later
    // enquiry mailed knows that wake() caused it and not the timer.
    return {.first_retry = 10ms, .longest_retry = 1h, .max_tries = 1000, .purge_every = 1h};
}

// Waits until `done` holds, at most 30 s; false when it never did.
template <typename Done>
bool eventually(Done done) {
    // Measured on the steady clock, so a change of the machine's time neither shortens nor
    // stretches the wait. The condition is tested before the deadline, so one that holds already
    // returns without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A Background is a local of the test body, so it ends before the fixture's site, whose app it
// works on. Keep it out of the members unless it is declared after `s`.
class EnquiryMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so the check for aiosmtpd runs once per process and its answer serves the later
        // tests too. The skip returns from SetUp, and the test body is then not run.
        static const std::string missing = mail_testing::aiosmtpd_missing();
        if (!missing.empty()) GTEST_SKIP() << "skipped: no SMTP server to test against: " << missing;
        // The link to the back office in the staff's mail is expected to start with this origin.
        s.site.app().origins = {"https://tarvo.test"};
    }

    // Enquiries `first`..`last` waiting to be mailed (their phones 08100000NN).
    void add_waiting(int first, int last) {
        for (int id = first; id <= last; ++id) {
            // Rows written here bypass the form, so nothing wakes the worker: add them before the
            // Background is made, or call wake() afterwards. The id is padded to two digits to
            // keep the phone at ten: id 7 gives 0810000007.
            s.site.db().run(fmt::format(
                "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_ID, EQ_NAME, EQ_PHONE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, "
                "EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES) VALUES ({0}, 'ลูกค้า {0}', "
                "'08100000{0:02}', '', 'any', '', '/enquiry.html', '2026-12-15', '10:00:00', 'N', 'P', 0)",
                id));
        }
    }
    // A missing row gives an empty string and a NULL state gives "<NULL>", so the two can be told
    // apart.
    std::string mail_state(int id) const {
        const Table t = s.rows(fmt::format("SELECT EQ_MAIL FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = {}", id));
        return t.empty() ? "" : t[0][0];
    }
    // -1 for a missing row, which cannot be mistaken for an enquiry not tried yet (0).
    std::int64_t tries(int id) const {
        const Table t = s.rows(fmt::format("SELECT EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = {}", id));
        return t.empty() ? -1 : std::stoll(t[0][0]);
    }
    // True for an empty table as well, so a test must add its enquiries before it waits on this.
    bool all_in(const std::string& state) const {
        for (const auto& row : s.rows(kMailStates)) {
            if (row[1] != state) return false;
        }
        return true;
    }

    EnquirySite s;
    testing_support::TempDir dir;
};

TEST_F(EnquiryMailTest, AnEnquiryFromTheFormReachesStaffInThai) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    enquiries::Background background(s.site.app(), mail_to(server.port()), only_when_woken());
    // The hook refers to a local of this test, so forms may be submitted only while `background`
    // lives.
    s.site.app().enquiry_mail = [&background] { background.wake(); };

    ASSERT_EQ(s.submit(s.valid_form()).status, 200);
    // The table starts empty without demo data, so the submitted enquiry has id 1, which also
    // appears in the link expected below.
    ASSERT_TRUE(eventually([&] { return mail_state(1) == "S"; })) << server.log();
    EXPECT_EQ(tries(1), 1);
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["rcpt_tos"], nlohmann::json({"sales@tarvo.test"}));
    EXPECT_EQ(received[0]["subject"], "ลูกค้าสอบถาม: Honda PCX 160 – สมชาย ใจดี");
    const std::string body = received[0]["body"];
    for (const char* part : {"ชื่อ: สมชาย ใจดี", "เบอร์มือถือ: 081-234-5678", "สาขาที่สะดวก: สาขารังสิต",
                             "ข้อความ:\r\nสนใจผ่อน ดาวน์เท่าไร",
                             "https://tarvo.test/backend_setting/main_enquiry.html (รายการที่ 1)"}) {
        EXPECT_NE(body.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << body;
    }
}

TEST_F(EnquiryMailTest, EachWaitingEnquiryIsMailedOnceWhateverHowManyWait) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    add_waiting(1, 25);  // more than one round takes
    // Changed before the worker starts, so its first round already meets them: one enquiry with no
    // mail state and one sent before. That leaves 23 of the 25 to mail.
    s.site.db().run("UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = NULL WHERE EQ_ID = 3;"
                    "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = 'S', EQ_MAIL_TRIES = 1 WHERE EQ_ID = 4");
    enquiries::Background background(s.site.app(), mail_to(server.port()), only_when_woken());
    // The wait watches the highest id alone; the comparison at the end needs the 22 others to have
    // been mailed too.
    ASSERT_TRUE(eventually([&] { return mail_state(25) == "S"; })) << server.log();

    // One more, after those: sent at once when the worker is woken, and alone.
    add_waiting(26, 26);
    background.wake();
    ASSERT_TRUE(eventually([&] { return mail_state(26) == "S"; })) << server.log();
    // A multiset, because a plain set would hide an enquiry mailed twice. With 26 it must hold 24
    // subjects.
    std::multiset<std::string> subjects;
    for (const auto& message : server.received()) subjects.insert(message["subject"].get<std::string>());
    std::multiset<std::string> expected;
    for (int id = 1; id <= 26; ++id) {
        if (id != 3 && id != 4) expected.insert(fmt::format("ลูกค้าสอบถาม: สอบถามทั่วไป – ลูกค้า {}", id));
    }
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(mail_state(3), "<NULL>");
    EXPECT_EQ(mail_state(4), "S");
    EXPECT_EQ(tries(4), 1);
}

TEST_F(EnquiryMailTest, NothingIsLostWhileTheServerIsDown) {
    // Nothing listens on this port yet; the server started further down takes the same one, so the
    // worker's settings stay unchanged.
    const std::uint16_t port = testing_support::free_port();
    add_waiting(1, 2);
    enquiries::Background background(s.site.app(), mail_to(port), quick());
    // Three counted failures show that the worker has really met the dead port; both enquiries
    // must still be waiting after them.
    ASSERT_TRUE(eventually([&] { return tries(1) >= 3; }));
    EXPECT_EQ(mail_state(1), "P");
    EXPECT_EQ(mail_state(2), "P");

    mail_testing::ServerOptions options;
    options.port = port;
    TestSmtpServer server(dir.path(), options);
    ASSERT_TRUE(server.ready()) << server.log();
    // Nobody calls wake() here: the retries alone have to find the server once it is up.
    ASSERT_TRUE(eventually([&] { return all_in("S"); })) << server.log();
    EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(EnquiryMailTest, AnEnquiryIsGivenUpAfterTheMostTries) {
    add_waiting(1, 2);
    // No server is ever started on this port. The first two failures leave an enquiry at P, the
    // third makes it F with a count of 3.
    enquiries::Background background(s.site.app(), mail_to(testing_support::free_port()), quick(3));
    ASSERT_TRUE(eventually([&] { return all_in("F"); })) << testing::PrintToString(s.rows(kMailStates));
    EXPECT_EQ(s.rows(kMailStates), (Table{{"1", "F", "3"}, {"2", "F", "3"}}));
}

// The signals a thread of this process blocks, from /proc.
std::uint64_t blocked_signals(const std::string& task) {
    // SigBlk is a hexadecimal mask in which signal n has bit n-1: SIGINT (2) is 0x2 and SIGTERM
    // (15) is 0x4000. stoull skips the tab after the label. A thread that has ended gives 0, which
    // fails the caller's checks.
    std::ifstream status("/proc/self/task/" + task + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:")) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

// The threads of this process with that name.
std::vector<std::string> tasks_named(std::string_view name) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        // Linux keeps at most 15 characters of a thread's name here, so a longer name would not be
        // found.
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name) out.push_back(entry.path().filename().string());
    }
    return out;
}

// The server takes SIGTERM and SIGINT on one thread that waits for them, to stop
// gracefully; a thread that did not block them would let them end the process at once.
TEST(EnquiryBackground, ItsThreadLeavesStopSignalsToTheServer) {
    EnquirySite s;
    sigset_t none, before;
    sigemptyset(&none);
    // A new thread inherits the mask of the one that creates it. Emptying it first means that
    // signals found blocked in the worker were blocked by Background itself, not by the test
    // runner.
    pthread_sigmask(SIG_SETMASK, &none, &before);
    {
        enquiries::Background background(s.site.app(), {}, {});
        // Restored before the first assertion, since a failing ASSERT leaves the function at once.
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        const std::vector<std::string> started = tasks_named(enquiries::Background::kThreadName);
        // Without this check the loop below would pass with no thread found.
        ASSERT_EQ(started.size(), 1u);
        for (const std::string& task : started) {
            const std::uint64_t blocked = blocked_signals(task);
            EXPECT_TRUE(blocked & (1ULL << (SIGTERM - 1))) << "thread " << task;
            EXPECT_TRUE(blocked & (1ULL << (SIGINT - 1))) << "thread " << task;
        }
    }
}

}  // namespace
