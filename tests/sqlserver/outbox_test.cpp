// The enquiries' outbox on the T-SQL engine, as several instances on one SQL Server run it:
// two senders (each with its own pool) mail every waiting enquiry once, take over a claim
// whose lease has passed and leave one still held; the flagged ones go as one digest;
// and the hourly work (old stamps, missing search texts) runs its statements there too.
#include "engine_test.hpp"

#include "web/app.hpp"
#include "enquiries/background.hpp"
#include "site_schema.hpp"
#include "temp_dir.hpp"
#include "test_smtp_server.hpp"

#include <fmt/format.h>

#include <chrono>
#include <set>
#include <thread>

namespace sqlserver_suites {
namespace {

using namespace std::chrono_literals;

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

template <typename Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class Outbox : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) return;
        static const std::string missing = mail_testing::aiosmtpd_missing();
        if (!missing.empty()) GTEST_SKIP() << "skipped: no SMTP server to test against: " << missing;
        engine().clear_tables();
    }

    std::string scalar(const std::string& tsql) {
        auto rows = engine().pool()->query(tsql, "");
        if (!rows.ok()) throw std::runtime_error(rows.error().message);
        return rows.value().empty() ? "" : rows.value()[0].text(0);
    }

    testing_support::TempDir dir_;
};

TEST_F(Outbox, TwoSendersMailEachEnquiryOnceAndTheFlaggedInOneDigest) {
    mail_testing::TestSmtpServer server(dir_.path());
    ASSERT_TRUE(server.ready()) << server.log();
    // 1-30 waiting; 31 claimed by a sender that died; 32 claimed by one still sending;
    // 33-40 flagged, the first of them long due for the digest. None has its search text.
    std::string rows;
    for (int id = 1; id <= 40; ++id) {
        const std::string state = id == 31 || id == 32 ? "C" : "P";
        const std::string by = id == 31 ? "N'gone:7:0'" : id == 32 ? "N'busy:8:0'" : "NULL";
        const std::string lease = id == 31   ? "DATEADD(MINUTE, -1, SYSUTCDATETIME())"
                                  : id == 32 ? "DATEADD(HOUR, 1, SYSUTCDATETIME())"
                                             : "NULL";
        rows += fmt::format("{}(N'ลูกค้า {}', N'08100000{:02}', N'', N'any', N'', N'', N'/enquiry', '{}', '10:00:00', "
                            "N'N', N'{}', 0, {}, {}, {})",
                            id == 1 ? "" : ", ", id, id, id >= 33 ? "2020-01-01" : "2026-12-15", state, lease, by,
                            id >= 33 ? "N'Y'" : "NULL");
    }
    engine().run("INSERT INTO CONFIG.dbo.NEWPXR_ENQUIRY (EQ_NAME, EQ_PHONE, EQ_BRANCH, EQ_CONTACT_TIME, EQ_MESSAGE, "
                 "EQ_MODEL_NAME, EQ_PAGE, EQ_DATE, EQ_TIME, EQ_STATUS, EQ_MAIL, EQ_MAIL_TRIES, EQ_MAIL_LEASE, "
                 "EQ_MAIL_BY, EQ_SPAM) VALUES " + rows);
    engine().run("INSERT INTO CONFIG.dbo.NEWPXR_FORM_STAMP (FS_KEY, FS_USED) VALUES "
                 "(N'enquiry:1:old', DATEADD(HOUR, -30, SYSUTCDATETIME())), (N'enquiry:2:new', SYSUTCDATETIME())");

    web::App first, second;
    first.db = engine().pool();
    second.db = engine().pool();
    first.origins = second.origins = {"https://tarvo.test"};
    const enquiries::Pacing pacing{.first_retry = 10ms, .longest_retry = 1h, .max_tries = 20, .purge_every = 1h};
    {
        enquiries::Background a(first, mail_to(server.port()), pacing);
        enquiries::Background b(second, mail_to(server.port()), pacing);
        ASSERT_TRUE(eventually([&] {
            return scalar("SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_MAIL = N'S'") == "39";
        })) << server.log();
    }
    std::multiset<std::string> expected;
    for (int id = 1; id <= 31; ++id) expected.insert(fmt::format("ลูกค้าสอบถาม: สอบถามทั่วไป – ลูกค้า {}", id));
    expected.insert("ลูกค้าสอบถามที่สงสัยว่าเป็นสแปม: 8 รายการ");
    std::multiset<std::string> subjects;
    for (const auto& message : server.received()) subjects.insert(message["subject"].get<std::string>());
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(scalar("SELECT EQ_MAIL + N' ' + EQ_MAIL_BY FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_NAME = N'ลูกค้า 32'"),
              "C busy:8:0");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_MAIL = N'S' AND "
                     "(EQ_MAIL_LEASE IS NOT NULL OR EQ_MAIL_TRIES <> 1)"),
              "0");
    // The hourly work ran there too.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_SEARCH IS NULL"), "0");
    EXPECT_EQ(scalar("SELECT EQ_SEARCH FROM CONFIG.dbo.NEWPXR_ENQUIRY WHERE EQ_NAME = N'ลูกค้า 5'"),
              "ลูกคา5\n0810000005\n\n\n\n\n");  // folded: the tone mark dropped
    EXPECT_EQ(scalar("SELECT FS_KEY FROM CONFIG.dbo.NEWPXR_FORM_STAMP"), "enquiry:2:new");
}

// A CONFIG made before the outbox's columns and the stamps' table: CONFIG_V2.sql, run again
// as `tarvo-db upgrade --sqlserver` runs it, adds them and keeps the rows; a second run
// changes nothing.
class OutboxSchema : public EngineTest {};

TEST_F(OutboxSchema, AnUpgradeAddsTheColumnsAndTheTableToACONFIGMadeEarlier) {
    engine().clear_tables();
    engine().run("INSERT INTO CONFIG.dbo.NEWPXR_ENQUIRY (EQ_NAME, EQ_MAIL) VALUES (N'สมชาย', N'P')");
    engine().run("DROP INDEX IX_NEWPXR_ENQUIRY_RECEIVED ON dbo.NEWPXR_ENQUIRY");  // the login lands in CONFIG
    for (const char* column : {"EQ_MAIL_LEASE", "EQ_MAIL_BY", "EQ_SPAM", "EQ_SEARCH"}) {
        engine().run(std::string("ALTER TABLE dbo.NEWPXR_ENQUIRY DROP COLUMN ") + column);
    }
    engine().run("DROP TABLE dbo.NEWPXR_FORM_STAMP");
    auto scalar = [&](const std::string& tsql) {
        auto rows = engine().pool()->query(tsql, "");
        if (!rows.ok()) throw std::runtime_error(rows.error().message);
        return rows.value().empty() ? std::string() : rows.value()[0].text(0);
    };
    const std::string columns = "SELECT COUNT(*) FROM CONFIG.sys.columns WHERE object_id = "
                                "OBJECT_ID(N'CONFIG.dbo.NEWPXR_ENQUIRY') AND name IN "
                                "(N'EQ_MAIL_LEASE', N'EQ_MAIL_BY', N'EQ_SPAM', N'EQ_SEARCH')";
    ASSERT_EQ(scalar(columns), "0");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto upgraded = site_schema::upgrade_sqlserver_tables(engine().config());
        ASSERT_TRUE(upgraded.ok()) << upgraded.error().message;
        EXPECT_EQ(scalar(columns), "4");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONFIG.sys.indexes WHERE name LIKE N'IX[_]NEWPXR[_]ENQUIRY[_]RECEIVED%'"),
                  "1");
        EXPECT_EQ(scalar("SELECT ISNULL(EQ_SPAM, N'none') + N' ' + EQ_NAME FROM CONFIG.dbo.NEWPXR_ENQUIRY"), "none สมชาย");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_FORM_STAMP"), "0");
    }
    engine().clear_tables();
}

}  // namespace
}  // namespace sqlserver_suites
