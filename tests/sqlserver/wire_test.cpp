// The SQL Server path on the wire: logins, encryption, the declared types of values, long
// and old values, the settings upsert's text, and the Thai order of the embedded database
// against the engine's.
#include "catalogue_admin/settings_upsert.hpp"
#include "engine_test.hpp"
#include "public_site/branches_sql.hpp"
#include "reviews/reviews_sql.hpp"
#include "sql/pool.hpp"
#include "sql/sqlite/thai_order.hpp"
#include "sqlserver_columns.hpp"
#include "tcp_proxy.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace sqlserver_suites {
namespace {

using testing_support::TcpProxy;

// Tests that look at the traffic put a TcpProxy between pool and engine, clear its record just
// before the step of interest, and search the client's bytes for UTF-16LE text. The others compare
// what the pool returns.
class Wire : public EngineTest {
protected:
    // A skip in the base SetUp returns from that function alone, so this one must ask IsSkipped()
    // before it touches the engine.
    void SetUp() override {
        EngineTest::SetUp();
        if (!IsSkipped()) engine().clear_tables();
    }

    // Opens a pool and pings through it, returning the first error of the two. A refused login
    // thus comes back as a failed result, whichever of the steps meets it.
    static sql::Result<std::shared_ptr<sql::Pool>> pinged(const sql::Config& config) {
        auto pool = sql::Pool::open(config);
        if (!pool.ok()) return pool.error();
        if (auto ping = pool.value()->ping(); !ping.ok()) return ping.error();
        return pool.value();
    }

    // Failures come back as text too, "error: ..." or "no row", so a plain comparison with the
    // expected value shows what went wrong.
    static std::string scalar(sql::Pool& pool, const std::string& tsql) {
        auto rows = pool.query(tsql, tsql);
        if (!rows.ok()) return "error: " + rows.error().message;
        return rows.value().empty() ? "no row" : rows.value()[0].text(0);
    }
};

TEST_F(Wire, PasswordsWithBracesAndSemicolonsLogIn) {
    // The brace, semicolon and equals sign are the characters that delimit values in a driver's
    // connection string. Taken literally there, the first "}" or ";" could end the password early.
    const std::string password = "se}c;r=et}";
    // The login belongs to the server and not to a cleared table, so it can be left over from an
    // earlier run; the existence test lets the statement run again.
    engine().run(
        fmt::format("IF NOT EXISTS (SELECT 1 FROM sys.server_principals WHERE name = 'tarvo_brace') "
                    "CREATE LOGIN tarvo_brace WITH PASSWORD = '{}'",
                    password));
    sql::Config config = engine().config();
    config.user = "tarvo_brace";
    config.password = password;
    // The statement above creates a login but no user in an application database, so the
    // connection goes to master.
    config.database = "master";
    auto pool = pinged(config);
    EXPECT_TRUE(pool.ok()) << pool.error().message;

    // The same password without its last brace: were closing braces lost on the way, this one and
    // the right one could not be told apart.
    config.password = "se}c;r=et";
    auto refused = pinged(config);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("Login failed"), std::string::npos) << refused.error().message;
    // The refused password is the beginning of the right one, so this search would find either of
    // them in the message.
    EXPECT_EQ(refused.error().message.find("se}c;r=et"), std::string::npos) << refused.error().message;

    // A one-letter password is no reason to mask every such letter of the server's text.
    config.password = "e";
    refused = pinged(config);
    ASSERT_FALSE(refused.ok());
    // The expected text has an "e" in "failed", "user" and "tarvo_brace", so masking that letter
    // would break the match in three places.
    EXPECT_NE(refused.error().message.find("Login failed for user \"tarvo_brace\""), std::string::npos)
        << refused.error().message;
}

TEST_F(Wire, EncryptionRequestHidesTheLoginAndRequireChecksTheCertificate) {
    TcpProxy proxy(engine().port());
    // Tells whether the user name crossed the wire readable. TDS sends login strings in UTF-16LE,
    // hence the conversion, and the record is cleared first so that an earlier login cannot be
    // found again.
    auto login_seen = [&](sql::Encryption encryption) {
        sql::Config config = engine().config();
        config.port = proxy.port();
        config.encryption = encryption;
        proxy.clear_client_bytes();
        auto pool = pinged(config);
        EXPECT_TRUE(pool.ok()) << pool.error().message;
        return proxy.client_bytes().find(utf16le(config.user)) != std::string::npos;
    };
    // This is the control for the next check: it proves that the search finds a readable name, so
    // that not finding one means something.
    EXPECT_TRUE(login_seen(sql::Encryption::Off)) << "the capture should see an unencrypted login";
    EXPECT_FALSE(login_seen(sql::Encryption::Request)) << "the login went over the wire in the clear";

    struct Case {
        const char* what;
        const char* server;
        std::string ca_file;
        bool connects;
    };
    // Against the first case, the second changes just the authority and the fourth just the host
    // name, so a refusal there points to that one check.
    const Case cases[] = {
        {"the authority that signed the certificate", "localhost", engine().ca_file(), true},
        {"another authority", "localhost", engine().other_ca_file(), false},
        {"the system's authorities", "localhost", "", false},
        {"a host name that the certificate does not name", "127.0.0.1", engine().ca_file(), false},
    };
    for (const Case& c : cases) {
        sql::Config config = engine().config();
        config.server = c.server;
        config.encryption = sql::Encryption::Require;
        config.ca_file = c.ca_file;
        auto pool = pinged(config);
        EXPECT_EQ(pool.ok(), c.connects) << c.what << ": " << (pool.ok() ? "connected" : pool.error().message);
        if (!pool.ok()) {
            // FreeTDS itself says only "Adaptive Server connection failed".
            const std::string& message = pool.error().message;
            EXPECT_NE(message.find("certificate"), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(std::string("host ") + c.server), std::string::npos) << c.what << ": " << message;
        }
        if (pool.ok()) {
            // Asks the server about this very session (@@SPID), so encryption is confirmed from
            // the other end and not just by the client's setting.
            EXPECT_EQ(
                scalar(*pool.value(), "SELECT encrypt_option FROM sys.dm_exec_connections WHERE session_id = @@SPID"),
                "TRUE");
        }
    }
}

TEST_F(Wire, ValuesAreDeclaredAsTheirColumnsAndLongerValuesAreNotCut) {
    engine().run("INSERT INTO TARVODB.dbo.BRANCH VALUES (N'13', N'สาขาเมือง', N'ที่อยู่', N'02', N'14.0', N'100.5')");
    TcpProxy proxy(engine().port());
    sql::Config config = engine().config();
    config.port = proxy.port();
    auto pool = pinged(config).value();
    namespace b = public_site::sql_text;

    // Drops the bytes of the login and the ping, leaving those of the query below to be searched.
    proxy.clear_client_bytes();
    auto found = pool->query(b::kBranchesOfProvince, {"13"});
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(found.value().size(), 1u);
    // "13" fits the column, so the parameter carries the column's own type and not one derived
    // from the value's length.
    EXPECT_NE(proxy.client_bytes().find(utf16le("N'@p1 NVARCHAR(10)'")), std::string::npos);

    // Cut to NVARCHAR(10), "13        X" would be "13" and find the branch.
    proxy.clear_client_bytes();
    // The value has 11 characters: "13", eight blanks and "X". Its first ten are "13" with
    // trailing blanks, which T-SQL comparison ignores, so a cut value would match the branch.
    auto longer = pool->query(b::kBranchesOfProvince, {"13        X"});
    ASSERT_TRUE(longer.ok()) << longer.error().message;
    EXPECT_TRUE(longer.value().empty());
    EXPECT_NE(proxy.client_bytes().find(utf16le("N'@p1 NVARCHAR(MAX)'")), std::string::npos);

    // A value too long for its column fails the write instead of being stored cut short.
    namespace r = reviews::sql_text;
    // The fourth value, with 17 characters, is the one that is too long. Were it cut like a
    // variable of the column's type, the insert would succeed with the wrong content.
    auto written = pool->exec(r::kReviewInsert, {"name", "detail", "https://youtu.be/x", "O-but-much-longer", "A",
                                                 "somchai", "2025-01-05", "10:20:30"});
    EXPECT_FALSE(written.ok());
    auto count = pool->query("SELECT COUNT(*) FROM CONFIG.dbo.NEWPXR_PRODUCT_REVIEW", "");
    // SetUp emptied the table, so a count of 0 proves that the failed insert left no row behind.
    EXPECT_EQ(count.value()[0].integer(0), 0);
}

TEST_F(Wire, LongThaiTextsAndOldDatesComeBackWhole) {
    auto pool = engine().pool();
    // 4095 UTF-16 units, a surrogate pair across the 4096-unit read boundary, then more.
    std::string text;
    for (int i = 0; i < 4095; ++i) text += "ก";
    // The emoji takes two UTF-16 units, 4096 and 4097, so a read of 4096 units ends between its
    // halves; converting each piece alone would spoil the character.
    text += "🏍";
    // Mixes one-byte and three-byte UTF-8 characters, so byte and unit counts drift apart. The
    // text ends up with 4095 + 2 + 5000 = 9097 units, more than two full reads.
    for (int i = 0; i < 5000; ++i) text += i % 2 ? "ข" : "a";
    namespace entry = sqlserver_columns::CONFIG::NEWPXR_PROMOTION_NEWS;
    // The column list follows the order of @p1, @p2 and @p3; an entry out of place would declare a
    // parameter with another column's type.
    const sql::Statement insert{"test.insert",
                                "INSERT INTO CONFIG.dbo.NEWPXR_PROMOTION_NEWS (PN_DETAIL, PN_DATE, PN_TIME) "
                                "VALUES (@p1, @p2, @p3)",
                                "",
                                {entry::PN_DETAIL, entry::PN_DATE, entry::PN_TIME}};
    struct Case {
        const char* date;
        const char* time;
        sql::DateTime day;
        sql::DateTime clock;
    };
    // The dates begin at the first day that DATE can hold, and two of them lie before 1753, where
    // the older DATETIME type starts. A time comes back on day 1 of year 1 with its fraction in
    // nanoseconds: .123456 becomes 123456000.
    const Case cases[] = {
        {"0001-01-01", "00:00:00", {1, 1, 1}, {1, 1, 1, 0, 0, 0}},
        // The engine keeps microseconds where SQL Server's TIME keeps 100 ns.
        {"0999-12-31", "23:59:59.123456", {999, 12, 31}, {1, 1, 1, 23, 59, 59, 123456000}},
        {"2024-02-29", "10:20:30", {2024, 2, 29}, {1, 1, 1, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        auto done = pool->exec(insert, {text, c.date, c.time});
        ASSERT_TRUE(done.ok()) << done.error().message;
    }
    // Sorting by PN_ID returns the rows in the order of their insertion, which lets row i be
    // compared with case i.
    auto rows =
        pool->query("SELECT PN_DETAIL, PN_DATE, PN_TIME FROM CONFIG.dbo.NEWPXR_PROMOTION_NEWS ORDER BY PN_ID", "");
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // An assertion and not an expectation, because the loop below indexes the rows by case number.
    ASSERT_EQ(rows.value().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The reader moves on one column with each call, so the calls must follow the SELECT list:
        // detail, date, time. ok() comes last, after the three reads.
        sql::RowReader r(rows.value()[i]);
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not two texts of
        // 9097 units.
        EXPECT_TRUE(r.text() == text) << "the long text changed on its way (" << cases[i].date << ")";
        EXPECT_EQ(r.datetime(), cases[i].day) << cases[i].date;
        EXPECT_EQ(r.datetime(), cases[i].clock) << cases[i].time;
        EXPECT_TRUE(r.ok()) << cases[i].date;
    }
}

// Without the update lock held to the end of the transaction, two writers of a new key could both
// find no row and both insert one. The test therefore checks the order of the messages and not
// just the stored result.
TEST_F(Wire, TheSettingsUpsertLocksItsKeyInsideATransaction) {
    TcpProxy proxy(engine().port());
    sql::Config config = engine().config();
    config.port = proxy.port();
    auto pool = pinged(config).value();
    // Login and ping are over by now; clearing here keeps their messages out of the sequence.
    proxy.clear_client_bytes();
    auto first = catalogue_admin::upsert_model_setting(*pool, catalogue_admin::ModelSetting::PdStatus,
                                                       {.PRODUCT_TECHNAME = "WAVE110", .BRAND_NO = "HON",
                                                        .SERIE_NO = "002", .PD_STATUS = "C"});
    ASSERT_TRUE(first.ok()) << first.error().message;
    // On the wire: a transaction begun, the statement whose existence test takes and holds
    // an update lock on the key, a commit (and the rollback that FreeTDS sends when
    // autocommit is switched back on, after the commit, which ends nothing).
    std::vector<int> sequence;
    for (const TdsMessage& m : tds_messages(proxy.client_bytes())) {
        if (m.transaction_request()) sequence.push_back(m.transaction_request());
        // Type 3 is a TDS remote procedure call, which carries the parameterized statement. The
        // search includes both lock hints, so an upsert without them adds no 3 and the sequence
        // differs.
        if (m.type == 3 &&
            m.payload.find(utf16le("WITH (UPDLOCK, HOLDLOCK) WHERE PRODUCT_TECHNAME = @p1")) != std::string::npos) {
            sequence.push_back(3);
        }
    }
    // Equality of the whole list fixes order and number: an upsert sent before the transaction
    // began would give 3 ahead of 5.
    EXPECT_EQ(sequence, (std::vector<int>{5, 3, 7, 8})) << "5 begin, 3 the upsert, 7 commit, 8 rollback";

    // The second write of the key, sent with trailing blanks, updates the same row.
    auto second = catalogue_admin::upsert_model_setting(*pool, catalogue_admin::ModelSetting::PdStatus,
                                                        {.PRODUCT_TECHNAME = "WAVE110  ", .BRAND_NO = "HON ",
                                                         .SERIE_NO = "002", .PD_STATUS = "O"});
    ASSERT_TRUE(second.ok()) << second.error().message;
    auto rows = pool->query("SELECT PRODUCT_TECHNAME, PD_STATUS FROM CONFIG.dbo.NEWPXR_PRODUCTDATAUPDATE", "");
    // Two rows here would mean that "WAVE110  " or "HON " was taken for a new key.
    ASSERT_EQ(rows.value().size(), 1u);
    // The name keeps the first write's spelling without blanks, while the status "O" comes from
    // the second write.
    EXPECT_EQ(rows.value()[0].text(0), "WAVE110");
    EXPECT_EQ(rows.value()[0].text(1), "O");
}

TEST_F(Wire, TheEmbeddedDatabaseSortsThaiNamesAsTheEngineDoes) {
    // Names that the engine's Thai_CI_AS does not take for equal: provinces, brands, types.
    const std::vector<std::string> names = {
        "กรุงเทพมหานคร", "กระบี่",        "กาญจนบุรี",   "กาฬสินธุ์",     "กำแพงเพชร",     "ขอนแก่น",   "จันทบุรี",
        "ฉะเชิงเทรา",    "ชลบุรี",        "ชัยนาท",     "ชัยภูมิ",       "ชุมพร",          "เชียงราย",  "เชียงใหม่",
        "ตรัง",          "ตราด",        "ตาก",       "นครนายก",    "นครปฐม",        "นครพนม",   "นครราชสีมา",
        "นครศรีธรรมราช", "นครสวรรค์",    "นนทบุรี",     "นราธิวาส",    "น่าน",           "บึงกาฬ",    "บุรีรัมย์",
        "ปทุมธานี",       "ประจวบคีรีขันธ์", "ปราจีนบุรี",   "ปัตตานี",      "พระนครศรีอยุธยา", "พะเยา",    "พังงา",
        "พัทลุง",         "พิจิตร",        "พิษณุโลก",    "เพชรบุรี",     "เพชรบูรณ์",       "แพร่",      "ภูเก็ต",
        "มหาสารคาม",    "มุกดาหาร",     "แม่ฮ่องสอน",  "ยโสธร",      "ยะลา",          "ร้อยเอ็ด",   "ระนอง",
        "ระยอง",        "ราชบุรี",       "ลพบุรี",      "ลำปาง",      "ลำพูน",          "เลย",      "ศรีสะเกษ",
        "สกลนคร",       "สงขลา",       "สตูล",       "สมุทรปราการ", "สมุทรสงคราม",    "สมุทรสาคร", "สระแก้ว",
        "สระบุรี",        "สิงห์บุรี",       "สุโขทัย",     "สุพรรณบุรี",    "สุราษฎร์ธานี",     "สุรินทร์",    "หนองคาย",
        "หนองบัวลำภู",    "อ่างทอง",      "อำนาจเจริญ", "อุดรธานี",     "อุตรดิตถ์",        "อุทัยธานี",   "อุบลราชธานี",
        "จีพีเอ็กซ์",       "HONDA",       "Yamaha",    "GPX",        "Royal Enfield", "KTM",      "ไฟฟ้า",
        "รถครอบครัว",    "สกูตเตอร์",     "สปอร์ต",     "ออโตเมติก",   "125",           "๑๕๐",      "เวสป้า",
    };
    std::string values;
    // Builds "(N'a'),(N'b')", with no comma before the first entry. The N prefix keeps the Thai
    // letters, and the names hold no single quote that would need doubling.
    for (const std::string& name : names) values += fmt::format("{}(N'{}')", values.empty() ? "" : ",", name);
    auto pool = engine().pool();
    // The explicit COLLATE decides the order, whatever the database's default collation is.
    auto rows = pool->query("SELECT w FROM (VALUES " + values + ") v(w) ORDER BY w COLLATE thai_ci_as", "");
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    std::vector<std::string> engine_order;
    for (const sql::Row& row : rows.value()) engine_order.push_back(row.text(0));

    std::vector<std::string> ours = names;
    // std::sort may put equal elements in either order, so two names that compare equal could
    // differ from the engine's list without a real disagreement; hence the list avoids them.
    std::sort(ours.begin(), ours.end(),
              [](const std::string& a, const std::string& b) { return sql::sqlite::compare_thai(a, b) < 0; });
    // Joined one name to a line, a mismatch is printed by GoogleTest as a line diff that shows
    // which names moved.
    EXPECT_EQ(fmt::format("{}", fmt::join(ours, "\n")), fmt::format("{}", fmt::join(engine_order, "\n")));
}

}  // namespace
}  // namespace sqlserver_suites
