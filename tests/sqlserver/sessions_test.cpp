// Logins, their throttle and sessions ended on the server, on the T-SQL engine: an ERP
// employee number kept with trailing blanks, the barcode counted with the user name, a
// copied cookie refused after logout, a former employee refused within the minute, and
// two first logouts at once leaving one row.
#include "staff/auth.hpp"
#include "staff/staff_sessions.hpp"
#include "engine_test.hpp"
#include "http_client.hpp"
#include "site_fixture.hpp"

#include <thread>

namespace sqlserver_suites {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// The site, the sessions object and the tests share one pool and one clock. StaffSessions reads
// the time through a callback into the site's app, so set_clock moves the throttle and the
// employee check forward without any sleeping.
class SessionsOnSqlServer : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this one has to stop
        // itself before it touches an engine.
        if (IsSkipped()) return;
        engine().clear_tables();
        // EMP_ID is stored with two trailing blanks. T-SQL's = ignores them, which is how the
        // later UPDATE for N'E001' still finds this row.
        engine().run(
            "INSERT INTO TARVODB.dbo.EMPLOYEE (EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK, EM_STATUS) "
            "VALUES (N'E001  ', N'somchai', N'8850001', N'secret-pw', N'นาย', N'สมชาย', N'ใจดี', N'ชาย', N'NM')");
        site_ = std::make_unique<TestSite>();
        site_->app().db = engine().pool();
        staff_ = std::make_unique<staff::StaffSessions>(site_->app().db, [this] { return site_->app().now(); });
        site_->app().staff = staff_.get();
        site_->set_clock(start_);
        web::App& app = site_->app();
        site_->router().any("/login", staff::login(app));
        site_->router().any("/logout", staff::logout(app));
        // The body is written only when endpoint_check lets the request through; for a refused
        // cookie the status it leaves, 401, is the answer.
        site_->router().any("/api/protected", [&app](http::Request& req, http::Response& res) {
            if (staff::endpoint_check(app, req, res)) res.body = "done";
        });
        site_->start();
    }

    Reply login(const std::string& user, const std::string& password) {
        return site_->client().post("/login", "application/x-www-form-urlencoded",
                                    form_encode({{"USER", user}, {"PASS", password}}));
    }
    // Keeps the name=value pair up to the first semicolon, because a Cookie header carries none of
    // the attributes that Set-Cookie adds.
    static HeaderList cookie_from(const Reply& r) {
        const std::string c = r.header("Set-Cookie");
        return {{"Cookie", c.substr(0, c.find(';'))}};
    }
    int endpoint(const HeaderList& cookie) {
        return site_->client().post("/api/protected", "application/json", "{}", cookie).status;
    }
    // Gives -1 for a failed query or for any row count but one, so comparing the result with a
    // generation also checks that a single row exists.
    std::int64_t generation_row() {
        auto rows = site_->app().db->query("SELECT SS_GENERATION FROM CONFIG.dbo.NEWPXR_STAFF_SESSION", "");
        if (!rows.ok() || rows.value().size() != 1) return -1;
        return rows.value()[0].integer(0);
    }

    const std::chrono::system_clock::time_point start_ = TestSite::local_time(2026, 12, 15, 9);
    std::unique_ptr<TestSite> site_;
    std::unique_ptr<staff::StaffSessions> staff_;
};

TEST_F(SessionsOnSqlServer, TheBarcodeCountsWithTheUserNameForOneEmployee) {
    // All five failures use the user name, and the next try uses the barcode with the right
    // password. It can only be throttled if both names lead to one count.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("somchai", "wrong").header("Location"), "/backend_setting/index.html?error=invalid");
    EXPECT_EQ(login("8850001", "secret-pw").header("Location"), "/backend_setting/index.html?error=throttled");
    site_->set_clock(start_ + 16s);
    EXPECT_EQ(login("8850001", "secret-pw").header("Location"), "/backend_setting/main.html");
}

TEST_F(SessionsOnSqlServer, ALogoutEndsEveryCopyAndAFormerEmployeeIsRefusedWithinAMinute) {
    const HeaderList first = cookie_from(login("somchai", "secret-pw"));
    ASSERT_EQ(endpoint(first), 200);
    EXPECT_EQ(site_->client().get("/logout", first).status, 303);
    EXPECT_EQ(endpoint(first), 401);
    EXPECT_EQ(generation_row(), 1);

    // The second login goes in by barcode and gets a working cookie, so a logout ends the sessions
    // before it and not later ones. Generation 2 in a single row shows the row was updated, not
    // joined by another.
    const HeaderList second = cookie_from(login("8850001", "secret-pw"));
    ASSERT_EQ(endpoint(second), 200);
    EXPECT_EQ(site_->client().get("/logout", second).status, 303);
    EXPECT_EQ(endpoint(second), 401);
    EXPECT_EQ(generation_row(), 2);

    const HeaderList third = cookie_from(login("somchai", "secret-pw"));
    // The check at 1 s finds the employee active. At 30 s that finding still serves although the
    // status has changed; at 62 s, 61 s after the check, it no longer does.
    site_->set_clock(start_ + 1s);
    ASSERT_EQ(endpoint(third), 200);
    engine().run("UPDATE TARVODB.dbo.EMPLOYEE SET EM_STATUS = N'RS' WHERE EMP_ID = N'E001'");
    site_->set_clock(start_ + 30s);
    EXPECT_EQ(endpoint(third), 200);
    site_->set_clock(start_ + 62s);
    EXPECT_EQ(endpoint(third), 401);
}

// The engine ignores the lock hints (its README), so the second insert meets the first's
// key and the logout is tried once more, as after any failure: both count.
TEST_F(SessionsOnSqlServer, TwoFirstLogoutsAtOnceLeaveOneRow) {
    for (int round = 0; round < 5; ++round) {
        // Without a row, both logouts of every round are first ones. The rounds repeat because
        // whether the two threads really overlap is a matter of timing.
        engine().run("DELETE FROM CONFIG.dbo.NEWPXR_STAFF_SESSION");
        staff::StaffSessions a(engine().pool(), [] { return std::chrono::system_clock::now(); });
        staff::StaffSessions b(engine().pool(), [] { return std::chrono::system_clock::now(); });
        std::thread other([&] {
            auto ended = b.end_sessions("E001");
            EXPECT_TRUE(ended.ok()) << ended.error().message;
        });
        auto ended = a.end_sessions("E001");
        EXPECT_TRUE(ended.ok()) << ended.error().message;
        // The other logout must have finished before the row is read, or the generation could
        // still be 1.
        other.join();
        EXPECT_EQ(generation_row(), 2) << round;
    }
}

}  // namespace
}  // namespace sqlserver_suites
