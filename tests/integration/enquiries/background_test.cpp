// The staff's e-mail about new enquiries, sent by the background worker through a real
// SMTP server (aiosmtpd): each enquiry once, also with two instances on one database and
// after a sender died holding a claim; nothing lost while the server is down, given up
// after the most tries; a message the server refuses for good given up at once without
// holding up the others; one digest for a flood beyond the hourly ceiling; and the
// worker's thread leaves stop signals to the server.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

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

deployment::MailSettings mail_to(std::uint16_t port) {
    deployment::MailSettings m;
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

    // Enquiries `first`..`last` waiting to be mailed (their phones 08100000NN), with a
    // message of their own; `spam` "Y": stored beyond the hourly ceiling.
    void add_waiting(int first, int last, const std::string& message = "", const std::string& spam = "NULL",
                     const std::string& time = "10:00:00") {
        for (int id = first; id <= last; ++id) {
            s.site.db().run(fmt::format(
                "INSERT INTO CONFIG.NEWPXR_ENQUIRY (EQ_ID, EQ_NAME, EQ_PHONE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, "
                "EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES, EQ_SPAM) VALUES ({0}, 'ลูกค้า {0}', "
                "'08100000{0:02}', '', 'any', '{1}', '/enquiry.html', '2026-12-15', '{3}', 'N', 'P', 0, {2})",
                id, message, spam == "NULL" ? spam : "'" + spam + "'", time));
        }
    }
    std::multiset<std::string> subjects(const TestSmtpServer& server) const {
        std::multiset<std::string> out;
        for (const auto& message : server.received()) out.insert(message["subject"].get<std::string>());
        return out;
    }
    static std::string subject_of(int id) { return fmt::format("ลูกค้าสอบถาม: สอบถามทั่วไป – ลูกค้า {}", id); }
    std::string mail_state(int id) const {
        const Table t = s.rows(fmt::format("SELECT EQ_MAIL FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = {}", id));
        return t.empty() ? "" : t[0][0];
    }
    std::int64_t tries(int id) const {
        const Table t = s.rows(fmt::format("SELECT EQ_MAIL_TRIES FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID = {}", id));
        return t.empty() ? -1 : std::stoll(t[0][0]);
    }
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

// Two instances on one database read the same waiting rows at the same moment: each
// enquiry is still mailed once, by whichever claimed it.
TEST_F(EnquiryMailTest, TwoInstancesOnOneDatabaseMailEachEnquiryOnce) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    EnquirySite other({.same_database = &s});
    other.site.app().origins = s.site.app().origins;
    add_waiting(1, 40);
    std::multiset<std::string> expected;
    for (int id = 1; id <= 40; ++id) expected.insert(subject_of(id));
    {
        enquiries::Background a(s.site.app(), mail_to(server.port()), only_when_woken());
        enquiries::Background b(other.site.app(), mail_to(server.port()), only_when_woken());
        ASSERT_NE(a.claimer(), b.claimer());
        s.site.app().enquiry_mail = [&a] { a.wake(); };
        other.site.app().enquiry_mail = [&b] { b.wake(); };
        // And visitors' enquiries through both sites while they send.
        for (int i = 0; i < 6; ++i) {
            EnquirySite& site = i % 2 ? other : s;
            const std::string name = fmt::format("แบบฟอร์ม {}", i);
            ASSERT_EQ(site.submit(with(site.valid_form(), "name", name.c_str())).status, 200);
            expected.insert("ลูกค้าสอบถาม: Honda PCX 160 – " + name);
        }
        ASSERT_TRUE(eventually([&] { return s.enquiry_count() == 46 && all_in("S"); })) << server.log();
        for (const auto& row : s.rows("SELECT DISTINCT EQ_MAIL_BY FROM CONFIG.NEWPXR_ENQUIRY")) {
            EXPECT_TRUE(row[0] == a.claimer() || row[0] == b.claimer()) << row[0];
        }
        s.site.app().enquiry_mail = nullptr;
        other.site.app().enquiry_mail = nullptr;
    }
    EXPECT_EQ(subjects(server), expected);
    EXPECT_EQ(s.rows("SELECT COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_MAIL_TRIES <> 1 OR EQ_MAIL_LEASE IS NOT NULL"),
              (Table{{"0"}}));
}

// What a sender that died leaves: a claim whose lease has passed. The next sender takes it
// over; a claim still within its lease is another sender's, and left alone.
TEST_F(EnquiryMailTest, AClaimLeftByADeadSenderIsTakenOverOnceItsLeaseHasRun) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    add_waiting(1, 3);
    s.site.db().run(
        "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = 'C', EQ_MAIL_BY = 'gone:41:0', "
        "EQ_MAIL_LEASE = datetime('now', '-1 minutes') WHERE EQ_ID = 1;"
        "UPDATE CONFIG.NEWPXR_ENQUIRY SET EQ_MAIL = 'C', EQ_MAIL_BY = 'busy:42:0', "
        "EQ_MAIL_LEASE = datetime('now', '+1 hours') WHERE EQ_ID = 2");
    enquiries::Background background(s.site.app(), mail_to(server.port()), only_when_woken());
    ASSERT_TRUE(eventually([&] { return mail_state(1) == "S" && mail_state(3) == "S"; })) << server.log();
    EXPECT_EQ(subjects(server), (std::multiset<std::string>{subject_of(1), subject_of(3)}));
    EXPECT_EQ(s.rows("SELECT EQ_ID, EQ_MAIL, EQ_MAIL_BY FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_ID <= 2 ORDER BY EQ_ID"),
              (Table{{"1", "S", background.claimer()}, {"2", "C", "busy:42:0"}}));
}

// A loopback port that takes connections (the kernel completes them) but never answers:
// a mail server that hangs.
class SilentPort {
public:
    SilentPort() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {}
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

// A sender stuck on a mail server that never answers holds its claim only for its lease:
// another instance then sends the e-mail, and the stuck one, when it gives up, writes
// nothing over the other's result.
TEST_F(EnquiryMailTest, AClaimThatOutlivesItsLeaseGoesToAnotherInstance) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    SilentPort silent;
    EnquirySite other({.same_database = &s});
    other.site.app().origins = s.site.app().origins;
    add_waiting(1, 1);
    enquiries::Pacing short_lease = only_when_woken();
    short_lease.lease = 1s;
    deployment::MailSettings hanging = mail_to(silent.port());
    hanging.smtp.timeout = 3s;
    std::string healthy_claimer;
    {
        enquiries::Background stuck(s.site.app(), hanging, short_lease);
        ASSERT_TRUE(eventually([&] { return mail_state(1) == "C"; }));
        enquiries::Background healthy(other.site.app(), mail_to(server.port()), short_lease);
        healthy_claimer = healthy.claimer();
        // Past the lease of a second as the database's clock counts it (whole seconds).
        std::this_thread::sleep_for(2200ms);
        healthy.wake();
        ASSERT_TRUE(eventually([&] { return mail_state(1) == "S"; })) << server.log();
        // Leaving the scope waits for the stuck sender to give up on its server.
    }
    EXPECT_EQ(s.rows("SELECT EQ_MAIL_BY FROM CONFIG.NEWPXR_ENQUIRY"), (Table{{healthy_claimer}}));
    EXPECT_EQ(s.rows(kMailStates), (Table{{"1", "S", "1"}}));
    EXPECT_EQ(server.received().size(), 1u);
}

// A message the mail server refuses for good (a content filter's 554) is given up at once
// and shown as not mailed; the other enquiries' e-mails go on at once: the sender does not
// pause for it (a pause here would be an hour).
TEST_F(EnquiryMailTest, AMessageRefusedForGoodIsGivenUpAndTheOthersGoWithoutDelay) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    add_waiting(1, 1);
    add_waiting(2, 2, "ซื้อเลยที่ [refuse-554]");
    add_waiting(3, 6);
    const enquiries::Pacing an_hour_of_pause{.first_retry = 1h, .longest_retry = 1h, .max_tries = 20, .purge_every = 1h};
    enquiries::Background background(s.site.app(), mail_to(server.port()), an_hour_of_pause);
    ASSERT_TRUE(eventually([&] { return server.received().size() == 5; })) << server.log();
    EXPECT_EQ(subjects(server), (std::multiset<std::string>{subject_of(1), subject_of(3), subject_of(4), subject_of(5),
                                                            subject_of(6)}));
    ASSERT_TRUE(eventually([&] { return mail_state(6) == "S"; }));
    EXPECT_EQ(s.rows(kMailStates), (Table{{"1", "S", "1"}, {"2", "F", "1"}, {"3", "S", "1"}, {"4", "S", "1"},
                                          {"5", "S", "1"}, {"6", "S", "1"}}));
    // A new enquiry after it goes at once as well.
    add_waiting(7, 7);
    background.wake();
    ASSERT_TRUE(eventually([&] { return mail_state(7) == "S"; })) << server.log();
    // Staff see which one was not mailed.
    const auto list = json_of(s.get("/api/enquiry/list?order=date&dir=asc"));
    ASSERT_EQ(list["data"].size(), 7u);
    EXPECT_EQ(list["data"][1].value("mail", ""), "F");
}

// A temporary refusal (451) is the server's state, not the message's: the sender pauses
// (an hour here: nothing else goes meanwhile) and tries the message again later.
TEST_F(EnquiryMailTest, ATemporaryRefusalPausesTheSenderAndTheMessageIsTriedAgain) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    add_waiting(1, 1, "[defer-451]");
    add_waiting(2, 2);
    {
        const enquiries::Pacing an_hour{.first_retry = 1h, .longest_retry = 1h, .max_tries = 20, .purge_every = 1h};
        enquiries::Background paused(s.site.app(), mail_to(server.port()), an_hour);
        ASSERT_TRUE(eventually([&] { return tries(1) == 1; }));
        paused.wake();  // a new enquiry waits for the pause like the others
        EXPECT_EQ(s.rows(kMailStates), (Table{{"1", "P", "1"}, {"2", "P", "0"}}));
    }
    EXPECT_TRUE(server.received().empty());
    // With short pauses: the other goes, the deferred one is tried until the most tries.
    enquiries::Background background(s.site.app(), mail_to(server.port()), quick(3));
    ASSERT_TRUE(eventually([&] { return mail_state(1) == "F"; })) << server.log();
    EXPECT_EQ(s.rows(kMailStates), (Table{{"1", "F", "3"}, {"2", "S", "1"}}));
    EXPECT_EQ(subjects(server), (std::multiset<std::string>{subject_of(2)}));
}

// A flood beyond the hourly ceiling: the enquiries within it are mailed one by one, those
// beyond it reach staff as one digest once the first of them has waited the digest's
// delay, and not before.
TEST_F(EnquiryMailTest, AFloodBeyondTheCeilingReachesStaffAsOneDigest) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    EnquirySite site({.trusted_proxies = {"127.0.0.1"}});
    site.site.app().origins = {"https://tarvo.test"};
    site.site.app().enquiry_max_per_hour = 3;
    enquiries::Pacing pacing = only_when_woken();
    pacing.digest_delay = 10min;
    enquiries::Background background(site.site.app(), mail_to(server.port()), pacing);
    site.site.app().enquiry_mail = [&background] { background.wake(); };
    for (int i = 1; i <= 10; ++i) {
        const std::string name = fmt::format("ลูกค้า {}", i);
        Reply r = site.submit(with(site.valid_form(), "name", name.c_str()),
                              {{"X-Forwarded-For", fmt::format("192.0.2.{}", i)}});
        ASSERT_EQ(r.status, 200) << r.body;
        site.advance(10s);
    }
    auto states = [&](const char* which) {
        return site.rows(std::string("SELECT EQ_MAIL, COUNT(*) FROM CONFIG.NEWPXR_ENQUIRY WHERE EQ_SPAM IS ") + which +
                         " GROUP BY EQ_MAIL");
    };
    ASSERT_TRUE(eventually([&] { return states("NULL") == Table{{"S", "3"}}; })) << server.log();
    background.wake();  // a round after the last: the digest is not due yet
    ASSERT_TRUE(eventually([&] { return server.received().size() == 3; }));
    EXPECT_EQ(states("NOT NULL"), (Table{{"P", "7"}}));

    site.advance(10min);
    background.wake();
    ASSERT_TRUE(eventually([&] { return states("NOT NULL") == Table{{"S", "7"}}; })) << server.log();
    site.site.app().enquiry_mail = nullptr;
    const auto received = server.received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[3]["subject"], "ลูกค้าสอบถามที่สงสัยว่าเป็นสแปม: 7 รายการ");
    const std::string body = received[3]["body"];
    for (int i = 4; i <= 10; ++i) {
        EXPECT_NE(body.find(fmt::format("ลูกค้า {} 081-234-5678 Honda PCX 160", i)), std::string::npos) << i << body;
    }
    EXPECT_NE(body.find("https://tarvo.test/backend_setting/main_enquiry.html?spam=Y"), std::string::npos) << body;
}

// One digest tells of every flagged enquiry waiting, the newer ones with the first.
TEST_F(EnquiryMailTest, ADigestTakesAllTheFlaggedThatWaitOnceTheOldestIsDue) {
    TestSmtpServer server(dir.path());
    ASSERT_TRUE(server.ready()) << server.log();
    add_waiting(1, 1, "", "Y", "09:00:00");   // over an hour before the clock's 10:05:09
    add_waiting(2, 30, "", "Y", "10:05:00");  // moments ago
    enquiries::Pacing pacing = only_when_woken();
    pacing.digest_delay = 1h;
    enquiries::Background background(s.site.app(), mail_to(server.port()), pacing);
    ASSERT_TRUE(eventually([&] { return all_in("S"); })) << testing::PrintToString(s.rows(kMailStates));
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["subject"], "ลูกค้าสอบถามที่สงสัยว่าเป็นสแปม: 30 รายการ");
    const std::string body = received[0]["body"];
    EXPECT_NE(body.find("ลูกค้า 20 "), std::string::npos) << body;
    EXPECT_EQ(body.find("ลูกค้า 21 "), std::string::npos) << "twenty listed, the rest counted";
    EXPECT_NE(body.find("และอีก 10 รายการ"), std::string::npos) << body;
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
