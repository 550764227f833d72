// Login, logout, the back-office gate and the endpoint check, against a real employee
// table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "staff/auth.hpp"
#include "staff/login_device.hpp"
#include "web/reply.hpp"
#include "staff/staff_sessions.hpp"
#include "http/multipart.hpp"
#include "log/log.hpp"
#include "site_fixture.hpp"

using namespace testing_support;

namespace {

// Each test gets a fresh fixture and reaches the handlers over HTTP, as a browser would. Besides
// login and logout there are two guarded routes, one behind the page gate and one behind the
// endpoint check, whose short bodies show that the request was let through.
class AuthTest : public ::testing::Test {
protected:
    AuthTest() {
        // The rows differ on purpose. E001 has trailing blanks in its number, user name and first
        // name, which must not reach the session. E002 has a status that may not log in. E003 has
        // a NULL nickname, which makes its login fail as a database error even with the right
        // password.
        site_.db().run(
            "INSERT INTO TARVODB.EMPLOYEE (EMP_ID, US_NAME, BARCODE, US_PASSWD, TNAME, FNAME, LNAME, NICK, EM_STATUS) "
            "VALUES ('E001  ', 'somchai  ', '8850001', 'secret-pw', 'นาย', 'สมชาย  ', 'ใจดี', 'ชาย', 'NM'),"
            "       ('E002', 'malee', '8850002', 'malee-pw', 'นาง', 'มาลี', 'สุขใจ', 'ลี', 'RS'),"
            "       ('E003', 'nonick', '8850003', 'nonick-pw', 'นาย', 'ไม่มี', 'ชื่อเล่น', NULL, 'NM')");
        // The route handlers use app_, so it has to be set before they are registered, and staff
        // has to point at the session store before a request arrives.
        app_ = &site_.app();
        app_->staff = &staff_;
        site_.router().any("/login", staff::login(*app_));
        site_.router().any("/logout", staff::logout(*app_));
        // When the gate returns false it has already written its answer, so the handler must add
        // nothing. The user name in the body proves which session was read.
        site_.router().prefix("/backend_setting/", [this](http::Request& req, http::Response& res) {
            if (staff::page_gate(*app_, req, res)) res.body = "page for " + staff::session_user_name(*app_, req);
        });
        // The endpoint check also writes its own refusal, and the handler has to return at once so
        // that "done" is sent only for an admitted request.
        site_.router().any("/api/protected", [this](http::Request& req, http::Response& res) {
            if (!staff::endpoint_check(*app_, req, res)) return;
            res.body = "done";
        });
        // As behind nginx: the tests name the client in X-Forwarded-For.
        site_.start([](http::Server& server) { ASSERT_EQ(server.trust_proxies({"127.0.0.1"}), ""); });
    }

    // This posts the same fields as the login form. An empty next is still sent and has to count
    // as no page asked for. Extra headers carry the client address and the device cookie.
    Reply login(const std::string& user, const std::string& password, const std::string& next = "",
                const HeaderList& headers = {}) {
        return site_.client().post("/login", "application/x-www-form-urlencoded",
                                   form_encode({{"USER", user}, {"PASS", password}, {"next", next}}), headers);
    }
    // Only the name and value before the first semicolon go back to the server, as a browser would
    // send them. An answer without a cookie gives an empty Cookie value.
    static HeaderList cookie_from(const Reply& r) {
        std::string c = r.header("Set-Cookie");
        return {{"Cookie", c.substr(0, c.find(';'))}};
    }
    // The device cookie a login answer sets, as the browser sends it back.
    static std::string device_from(const Reply& r) {
        // A login answer can set more than one cookie, so this one is picked by name. An empty
        // result means the answer set no device cookie.
        for (const std::string& c : r.headers_named("Set-Cookie")) {
            if (c.starts_with(std::string(staff::kDeviceCookie) + "=")) return c.substr(0, c.find(';'));
        }
        return {};
    }
    // This and the next helper try the two guarded routes with the same cookie. A refused page is
    // a 303 to the login page, a refused endpoint call a plain 401.
    Reply page(const HeaderList& cookie) { return site_.client().get("/backend_setting/main.html", cookie); }
    Reply endpoint(const HeaderList& cookie) {
        return site_.client().post("/api/protected", "application/json", "{}", cookie);
    }

    // The site has to be declared before the session store, because members are built in this
    // order and the store's initializer already uses the site's database.
    TestSite site_;
    // The store asks the site for the time through this function, so moving the test clock also
    // moves session ages and the intervals between employee checks.
    staff::StaffSessions staff_{site_.app().db, [this] { return site_.app().now(); }};
    web::App* app_;
};

// Trailing blanks are ignored in both the name and the password, but a leading blank makes a
// different name. A former employee gets the same answer as a wrong password, so the login page
// does not tell them apart.
TEST_F(AuthTest, LogsInByUserNameOrBarcodeIgnoringTrailingBlanksOnly) {
    struct Case {
        const char* user;
        const char* password;
        const char* location;
    } cases[] = {
        {"somchai", "secret-pw", "/backend_setting/main.html"},
        {"somchai   ", "secret-pw  ", "/backend_setting/main.html"},
        {"8850001", "secret-pw", "/backend_setting/main.html"},
        {" somchai", "secret-pw", "/backend_setting/index.html?error=invalid"},
        {"somchai", "wrong", "/backend_setting/index.html?error=invalid"},
        {"malee", "malee-pw", "/backend_setting/index.html?error=invalid"},  // no longer employed
        {"", "", "/backend_setting/index.html?error=invalid"},
        {"nonick", "nonick-pw", "/backend_setting/index.html?error=db"},  // NULL in a text column
    };
    for (const auto& c : cases) {
        Reply r = login(c.user, c.password);
        EXPECT_EQ(r.status, 303) << c.user;
        EXPECT_EQ(r.header("Location"), c.location) << c.user;
        bool ok = std::string(c.location) == "/backend_setting/main.html";
        // Success and failure both answer 303, so they differ only by the Location and the cookie.
        // A refused login must not set any cookie.
        EXPECT_EQ(!r.header("Set-Cookie").empty(), ok) << c.user;
    }
}

// The login is by barcode, yet the session must hold the stored user name and not what was typed.
TEST_F(AuthTest, TheSessionHoldsTheEmployeesNumberUserNameAndFullName) {
    Reply r = login("8850001", "secret-pw");
    ASSERT_EQ(r.status, 303);
    std::string cookie = r.header("Set-Cookie");
    EXPECT_NE(cookie.find("tarvo-session="), std::string::npos);
    EXPECT_NE(cookie.find("Path=/"), std::string::npos);
    // 28800 seconds are eight hours, the same span after which the server itself refuses a
    // session.
    EXPECT_NE(cookie.find("Max-Age=28800"), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);

    // Reading the cookie back through the session store checks the values the server will see, not
    // just the cookie's text.
    http::Request req;
    req.headers.set("Cookie", cookie_from(r)[0].second);
    staff::Session s = site_.sessions().read(req);
    EXPECT_EQ(s.get("user_id"), "E001");
    EXPECT_EQ(s.get("user_name"), "somchai");
    // The full name is the first and last name joined by one blank. The stored first name ends in
    // two blanks, so it has to be trimmed before joining, and the title is left out.
    EXPECT_EQ(s.get("full_name"), "สมชาย ใจดี");

    Reply page = site_.client().get("/backend_setting/main.html", cookie_from(r));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "page for somchai");
}

TEST_F(AuthTest, LogsEachStepButNeverThePassword) {
    // The capture has to exist before the first login. The three logins that follow take the three
    // paths: success, wrong password and database error.
    logging::Capture log;
    login("somchai", "secret-pw");
    login("somchai", "wrong-secret");
    login("nonick", "nonick-pw");
    EXPECT_TRUE(log.contains("Login attempt for user: somchai"));
    EXPECT_TRUE(log.contains("✅ Login successful for: somchai (สมชาย ใจดี)"));
    EXPECT_TRUE(log.contains("💾 Session saved for user: somchai"));
    EXPECT_TRUE(log.contains("❌ Login failed: User 'somchai' not found or invalid password."));
    // Only the start of this message is compared, because the database's own error text follows
    // the colon.
    EXPECT_TRUE(log.contains("❌ Database error during login for 'nonick': "));
    std::string all = log.joined();
    // The passwords are searched for in the whole captured log, so a leak in any line fails the
    // test, including one inside the database error.
    EXPECT_EQ(all.find("secret-pw"), std::string::npos);
    EXPECT_EQ(all.find("wrong-secret"), std::string::npos);
    EXPECT_EQ(all.find("nonick-pw"), std::string::npos);
}

TEST_F(AuthTest, AfterLoginStaffReturnToTheBackOfficePageTheyAskedForAndNowhereElse) {
    // The gate names the page; the login page sends it back as "next".
    EXPECT_EQ(site_.client().get("/backend_setting/main_news.html").header("Location"),
              "/backend_setting/index.html?next=%2Fbackend_setting%2Fmain_news.html");
    // Only a plain page name directly below the back office is accepted. Another host, a doubled
    // slash, a backslash, "..", a line break or a query falls back to the main page. So does the
    // login page itself, which would otherwise send staff back to the form they had just filled
    // in.
    struct Case {
        const char* next;
        const char* landing;
    } cases[] = {
        {"/backend_setting/main_news.html", "/backend_setting/main_news.html"},
        {"/backend_setting/main_promotion", "/backend_setting/main_promotion"},
        {"", "/backend_setting/main.html"},
        {"https://evil.example/backend_setting/", "/backend_setting/main.html"},
        {"//evil.example/backend_setting/x", "/backend_setting/main.html"},
        {"/backend_setting//evil.example", "/backend_setting/main.html"},
        {"/backend_setting/\\evil.example", "/backend_setting/main.html"},
        {"/backend_setting/../index.html", "/backend_setting/main.html"},
        {"/backend_setting/main.html\r\nSet-Cookie: x=1", "/backend_setting/main.html"},
        {"/backend_setting/main.html?x=https://evil.example", "/backend_setting/main.html"},
        {"/backend_setting/index.html", "/backend_setting/main.html"},
        {"/backend_setting/", "/backend_setting/main.html"},
        {"/index.html", "/backend_setting/main.html"},
    };
    for (const auto& c : cases) {
        Reply r = login("somchai", "secret-pw", c.next);
        EXPECT_EQ(r.status, 303) << c.next;
        EXPECT_EQ(r.header("Location"), c.landing) << c.next;
    }
    // A failed try keeps the page to return to, for the next try.
    EXPECT_EQ(login("somchai", "wrong", "/backend_setting/main_news.html").header("Location"),
              "/backend_setting/index.html?error=invalid&next=%2Fbackend_setting%2Fmain_news.html");
    // A refused next is also dropped from the failure address, so it does not come back with the
    // following try.
    EXPECT_EQ(login("somchai", "wrong", "//evil.example").header("Location"), "/backend_setting/index.html?error=invalid");
}

TEST_F(AuthTest, OtherMethodsGoBackToTheLoginPageWithoutAQuery) {
    site_.db().run("DROP TABLE TARVODB.EMPLOYEE");  // a query would fail with ?error=db
    // The right credentials in a GET query must not log anyone in. Without the table, a lookup
    // would show as error=db in the Location.
    Reply r = site_.client().get("/login?USER=somchai&PASS=secret-pw");
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("Location"), "/backend_setting/index.html");
    EXPECT_NE(r.body.find("/backend_setting/index.html"), std::string::npos);
}

TEST_F(AuthTest, ADatabaseFailureSendsTheUserBackWithErrorDb) {
    site_.db().run("DROP TABLE TARVODB.EMPLOYEE");
    Reply r = login("somchai", "secret-pw");
    EXPECT_EQ(r.header("Location"), "/backend_setting/index.html?error=db");
    // A lookup that failed proves nothing about the user, so no session may be given.
    EXPECT_TRUE(r.header("Set-Cookie").empty());
}

TEST_F(AuthTest, LogoutDeletesTheCookieAndTheGateThenRefuses) {
    Reply in = login("somchai", "secret-pw");
    Reply out = site_.client().get("/logout", cookie_from(in));
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.header("Location"), "/backend_setting/index.html");
    std::string cookie = out.header("Set-Cookie");
    // The cookie is deleted by both Max-Age and an Expires date in the past, which covers browsers
    // that honour only one of them.
    EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos);
    EXPECT_NE(cookie.find("Expires=Thu, 01 Jan 1970 00:00:01 GMT"), std::string::npos);
    // This sends the cookie as logout left it. A copy made before the logout is a separate case,
    // tested further down.
    Reply page = site_.client().get("/backend_setting/main.html", cookie_from(out));
    EXPECT_EQ(page.status, 303);
}

TEST_F(AuthTest, TheGateRedirectsAndLogsTheSessionValues) {
    logging::Capture log;
    Reply r = site_.client().get("/backend_setting/main.html");
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("Location"), "/backend_setting/index.html?next=%2Fbackend_setting%2Fmain.html");
    // Without a session the value list in the log is empty. The path asked for appears both here
    // and, percent-encoded, as next in the redirect.
    EXPECT_TRUE(log.contains(
        "🔒 Unauthorized access: No session found for path: /backend_setting/main.html (Session Values: map[])"));

    // A session whose user_id is present but empty counts as not logged in, even with a user name.
    // The gate has to test the value, not just whether the key exists.
    staff::Session empty_id;
    empty_id.set("user_id", "");
    empty_id.set("user_name", "x");
    EXPECT_EQ(site_.client().get("/backend_setting/main.html", site_.with_session(empty_id)).status, 303);
    EXPECT_TRUE(log.contains("(Session Values: map[user_id: user_name:x])"));

    Reply admitted = site_.client().get("/backend_setting/main.html", site_.logged_in("E001"));
    EXPECT_EQ(admitted.status, 200);
    EXPECT_TRUE(log.contains("🔓 Authorized access: User E001 for path: /backend_setting/main.html"));
}

TEST_F(AuthTest, TheEndpointCheckAnswers401ForAnyButAValidSession) {
    Reply none = site_.client().post("/api/protected", "application/json", "{}");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.body, "Unauthorized\n");
    EXPECT_EQ(none.header("Content-Type"), "text/plain; charset=utf-8");

    HeaderList tampered = site_.logged_in();
    // The last character is swapped for one that is sure to differ: an 'A' becomes 'B' and
    // anything else becomes 'A'. The altered cookie must be refused like a missing one.
    tampered[0].second.back() = tampered[0].second.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", tampered).status, 401);

    EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", site_.logged_in()).body, "done");
}

}  // namespace

namespace {

TEST_F(AuthTest, TextFromARequestCannotForgeALogLine) {
    logging::Capture log;
    login("x\n2099/01/01 00:00:00 ✅ Login successful for: boss", "pw");
    // The path is decoded before it is logged, so %0a becomes a real line break and %1b a real
    // escape character. Both must appear in the log as visible escapes, while printable characters
    // outside ASCII stay as they are.
    site_.client().get("/backend_setting/a%0a2099/01/01%2000:00:00%20%F0%9F%94%93%20Authorized%1b[2J");
    const std::string all = log.joined();
    EXPECT_NE(all.find("Login attempt for user: x\\n2099/01/01 00:00:00 ✅ Login successful for: boss"), std::string::npos)
        << all;
    EXPECT_NE(all.find("path: /backend_setting/a\\n2099/01/01 00:00:00 🔓 Authorized\\x1b[2J"), std::string::npos) << all;
    // This goes through all captured lines, so a message that forgets the escaping fails here even
    // if the two searched for above are right.
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
    }
}

}  // namespace

namespace {

TEST_F(AuthTest, BackOfficeAnswersAreNeitherKeptInTheBrowsersCacheNorFramedByOthers) {
    const Reply signed_in = login("somchai", "secret-pw");
    const HeaderList cookie = cookie_from(signed_in);
    // The list takes in accepted and refused requests, because the headers have to be set on
    // redirects and errors as well as on pages.
    const Reply answers[] = {
        signed_in,
        login("somchai", "wrong"),
        site_.client().get("/login"),
        site_.client().get("/logout", cookie),
        site_.client().get("/backend_setting/main.html", cookie),
        site_.client().get("/backend_setting/main.html"),
        site_.client().post("/api/protected", "application/json", "{}", cookie),
        site_.client().post("/api/protected", "application/json", "{}"),
    };
    for (const Reply& r : answers) {
        // With no-store, the browser's Back button cannot bring up a stored back-office page after
        // logout.
        EXPECT_EQ(r.header("Cache-Control"), "no-store") << r.status << " " << r.body;
        // The policy header and X-Frame-Options say the same thing; the second serves browsers
        // that do not know frame-ancestors.
        EXPECT_EQ(r.header("Content-Security-Policy"), "frame-ancestors 'self'") << r.status << " " << r.body;
        EXPECT_EQ(r.header("X-Frame-Options"), "SAMEORIGIN") << r.status << " " << r.body;
    }
}

TEST_F(AuthTest, ASessionsWritesFromAnotherOriginAreRefused) {
    HeaderList cookie = cookie_from(login("somchai", "secret-pw"));
    // An origin is scheme, host and port together, so the port of this run has to be part of it.
    // The first case below differs from it in the port alone.
    const std::string own = "http://127.0.0.1:" + std::to_string(site_.port());
    // The lambda captures the cookie by reference and copies it at each call. That is why the
    // calls after the second login further down carry the new session.
    auto with = [&](std::initializer_list<std::pair<std::string, std::string>> extra) {
        HeaderList h = cookie;
        h.insert(h.end(), extra.begin(), extra.end());
        return h;
    };
    struct Case {
        const char* what;
        HeaderList headers;
        std::string content_type;
        int status;
    };
    // Browsers send the text/plain and form types to other origins without asking first, so the
    // content type cannot protect the endpoint and the origin has to. Referer is used when there
    // is no Origin, and "null" counts as foreign. A request naming neither passes, which keeps
    // command-line tools working.
    const Case cases[] = {
        {"another port of this host, JSON as text/plain", with({{"Origin", "http://127.0.0.1:1"}}), "text/plain", 403},
        {"another site, a plain form", with({{"Origin", "http://evil.example"}}), "application/x-www-form-urlencoded", 403},
        {"another site, a multipart form", with({{"Origin", "http://evil.example"}}), "multipart/form-data; boundary=x",
         403},
        {"another site named only by Referer", with({{"Referer", "http://evil.example/page"}}), "application/json", 403},
        {"a sandboxed frame", with({{"Origin", "null"}}), "application/json", 403},
        {"this site", with({{"Origin", own}}), "application/json", 200},
        {"this site by Referer", with({{"Referer", own + "/backend_setting/main.html"}}), "application/json", 200},
        {"a tool that names no origin", cookie, "application/json", 200},
    };
    logging::Capture log;
    for (const Case& c : cases) {
        Reply r = site_.client().post("/api/protected", c.content_type, "{}", c.headers);
        EXPECT_EQ(r.status, c.status) << c.what;
        // A body other than "done" shows that the handler did not run, so a refused write has no
        // effect behind its 403.
        EXPECT_EQ(r.body, c.status == 200 ? "done" : "Forbidden\n") << c.what;
    }
    EXPECT_TRUE(log.contains("🔒 Cross-origin request refused for path: /api/protected (from http://evil.example)"))
        << log.joined();
    // Without a session the check answers 401 first, whatever the origin.
    EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", {{"Origin", "http://evil.example"}}).status,
              401);

    // A logout posted from another origin keeps the session; one from this site ends it.
    Reply refused = site_.client().post("/logout", "application/x-www-form-urlencoded", "", with({{"Origin", "http://evil.example"}}));
    EXPECT_EQ(refused.status, 403);
    // The refusal must not touch the cookie, or another site could still log staff out by having
    // their browser post here.
    EXPECT_EQ(refused.header("Set-Cookie"), "");
    Reply posted = site_.client().post("/logout", "application/x-www-form-urlencoded", "", with({{"Origin", own}}));
    EXPECT_EQ(posted.status, 303);
    EXPECT_NE(posted.header("Set-Cookie").find("Max-Age=0"), std::string::npos);

    // With SITE_ORIGIN, only the origins it names count.
    cookie = cookie_from(login("somchai", "secret-pw"));  // the logout ended the last one
    // A configured list replaces the origin taken from the request's own host. The address that
    // was accepted above is therefore refused once only the shop's origin is named.
    app_->origins = {"https://shop.example"};
    EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", with({{"Origin", "https://shop.example"}})).status,
              200);
    EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", with({{"Origin", own}})).status, 403);
}

}  // namespace

namespace {

TEST_F(AuthTest, GuessingPasswordsIsSlowedDownEvenForTheRightOne) {
    // The clock stands still during the guesses, so no waiting time runs out between them and the
    // remaining seconds in the log are exact.
    site_.set_clock(TestSite::local_time(2026, 12, 15, 9));
    logging::Capture log;
    // The first five failures are answered as invalid. From the sixth on, tries are refused as
    // throttled.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(login("somchai", "guess" + std::to_string(i)).header("Location"),
                  i < 5 ? "/backend_setting/index.html?error=invalid" : "/backend_setting/index.html?error=throttled")
            << i;
    }
    // The right password gets the same answer as a wrong one while the wait lasts, so a guesser
    // cannot learn that it was right.
    const Reply right = login("somchai", "secret-pw");
    EXPECT_EQ(right.header("Location"), "/backend_setting/index.html?error=throttled");
    EXPECT_EQ(right.header("Set-Cookie"), "");
    // Nothing tells the guesser when the next try is taken.
    EXPECT_EQ(right.header("Retry-After"), "");
    EXPECT_TRUE(log.contains("🔒 Login refused for 'somchai': too many failed attempts, next try in 15 s")) << log.joined();
    // Another user is not held up by somchai's guesser.
    EXPECT_EQ(login("8850003", "nonick-pw").header("Location"), "/backend_setting/index.html?error=db");

    // The wait was 15 seconds, so a try after 16 is taken. The tries refused in between did not
    // lengthen it.
    site_.set_clock(TestSite::local_time(2026, 12, 15, 9, 0, 16));
    EXPECT_EQ(login("somchai", "secret-pw").header("Location"), "/backend_setting/main.html");
}

}  // namespace

namespace {

TEST_F(AuthTest, ALoginBodyBeyondTwoShortFieldsIsRefusedUnreadAndNothingIsSpooled) {
    // Announced: answered at once, without waiting for (or spooling) a byte of it.
    RawConnection announced(site_.port());
    // The header announces 400 MB but only the start of the body is sent. Getting a reply at all
    // shows that the server decided on the announced length alone.
    announced.send("POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                   "Content-Length: 400000000\r\n\r\n--b\r\n");
    Reply refused = announced.read_reply();
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, "Request Entity Too Large: at most 16 KiB per request\n");
    EXPECT_EQ(http::spooled_bytes(), 0u);

    // Not announced (chunked): read up to the limit, then refused.
    RawConnection chunked(site_.port());
    // The filename turns the field into an upload, the kind of part that could be written to disk.
    // At a little over 40 KiB it is well past the 16 KiB limit.
    std::string part = "--b\r\nContent-Disposition: form-data; name=\"USER\"; filename=\"x\"\r\n\r\n" +
                       std::string(40 * 1024, 'x');
    // A chunk's size is written in hexadecimal and counts only the data between the line breaks.
    // The part is 66 bytes of head plus 40960 of content, 41026 in all, so the size line reads
    // a042. The zero chunk ends the body.
    chunked.send("POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                 "Transfer-Encoding: chunked\r\n\r\n" +
                 fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", part.size(), part));
    Reply cut = chunked.read_reply();
    EXPECT_EQ(cut.status, 413);
    EXPECT_EQ(http::spooled_bytes(), 0u);

    // A login of ordinary size still works.
    EXPECT_EQ(login("somchai", "secret-pw").header("Location"), "/backend_setting/main.html");
}

}  // namespace

namespace {

// The attack: many clients start a login and send its body a byte now and then. Each
// used to hold one of the worker threads, and 32 stopped every login and every API call.
TEST_F(AuthTest, LoginAndTheApiStayResponsiveUnderHundredsOfSlowBodies) {
    // The vector keeps the connections open until the test ends. A connection destroyed earlier
    // would close and no longer burden the server.
    std::vector<std::unique_ptr<RawConnection>> slow;
    // Of the 200 connections, 50 announce a body above the login limit and 150 one below it. The
    // small ones stay unfinished throughout: each sends one byte here and three more later, out of
    // the 1000 it announced.
    for (int i = 0; i < 200; ++i) {
        auto c = std::make_unique<RawConnection>(site_.port());
        // Small bodies (read before any worker is taken) and large ones (refused unread).
        const char* length = i % 4 == 0 ? "100000" : "1000";
        ASSERT_TRUE(c->send(std::string("POST /login HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                         "application/x-www-form-urlencoded\r\nContent-Length: ") +
                            length + "\r\n\r\nU"));
        slow.push_back(std::move(c));
    }
    for (int round = 0; round < 3; ++round) {
        // The result of this send is not checked, because the server may already have closed the
        // connections whose bodies were too large.
        for (auto& c : slow) c->send("S");
        const Reply signed_in = login("somchai", "secret-pw");
        // The login and the API call after it must complete while the slow bodies are still open.
        // If the login fails, the client's own error text is printed, which tells a timeout from a
        // wrong answer.
        ASSERT_EQ(signed_in.header("Location"), "/backend_setting/main.html") << signed_in.error;
        EXPECT_EQ(site_.client().post("/api/protected", "application/json", "{}", cookie_from(signed_in)).body, "done");
    }
}

}  // namespace

namespace {

using namespace std::chrono_literals;

HeaderList from_address(const std::string& address, const std::string& cookie = "") {
    HeaderList h{{"X-Forwarded-For", address}};
    if (!cookie.empty()) h.push_back({"Cookie", cookie});
    return h;
}

// The attack: a wrong password for a real user name every half second, each from a new
// address, for three minutes. Strangers stay held back; the staff member's own browser,
// which logged in before, gets in every time it tries.
TEST_F(AuthTest, StrangersGuessingWrongCannotKeepAStaffMemberOutOfTheirOwnBrowser) {
    auto now = TestSite::local_time(2026, 12, 15, 9);
    site_.set_clock(now);
    const Reply earlier = login("somchai", "secret-pw", "", from_address("192.0.2.10"));
    // The device cookie comes from a login that succeeded, so a browser has to get in once before
    // it is told apart from strangers.
    const std::string device = device_from(earlier);
    ASSERT_FALSE(device.empty());
    // The device cookie is the last one set. Its path limits it to the login route, and 15552000
    // seconds are 180 days, so it long outlives the eight-hour session.
    const std::string set = earlier.headers_named("Set-Cookie").back();
    EXPECT_NE(set.find("; Path=/login; "), std::string::npos) << set;
    EXPECT_NE(set.find("; Max-Age=15552000; HttpOnly"), std::string::npos) << set;

    int held_back = 0;
    // 360 guesses half a second apart make up the three minutes.
    for (int i = 0; i < 360; ++i) {
        site_.set_clock(now += 500ms);
        // The index is split over two octets so that both stay in range and no address repeats:
        // guess 359 comes from 198.51.1.109. Counting by address alone would therefore not stop
        // the guesser.
        const Reply guess =
            login("somchai", "guess-" + std::to_string(i), "", from_address(fmt::format("198.51.{}.{}", i / 250, i % 250)));
        EXPECT_EQ(guess.header("Retry-After"), "") << i;
        const bool throttled = guess.header("Location") == "/backend_setting/index.html?error=throttled";
        held_back += throttled;
        // Every thirtieth guess, which is every 15 seconds, the known browser logs in too. That
        // makes twelve logins spread over the whole run.
        if (i % 30 != 29) continue;
        const Reply own = login("somchai", "secret-pw", "", from_address("192.0.2.10", device));
        EXPECT_EQ(own.header("Location"), "/backend_setting/main.html") << "attempt " << i;
        // Its number stays the browser's own.
        EXPECT_EQ(device_from(own).empty(), false);
        // A browser that never logged in (a stranger, or the staff member on a new machine)
        // waits while the guesser is held back.
        if (throttled) {
            EXPECT_EQ(login("somchai", "secret-pw", "", from_address("192.0.2.99")).header("Location"),
                      "/backend_setting/index.html?error=throttled")
                << i;
        }
    }
    // The guesser must be held back most of the time. This also proves that the branch above,
    // where a stranger with the right password waits, was really taken.
    EXPECT_GT(held_back, 300);
    // A device cookie that was altered is a stranger's.
    std::string altered = device;
    // The swap is sure to change the last character, so the cookie can no longer pass as the one
    // the server gave out.
    altered.back() = altered.back() == 'A' ? 'B' : 'A';
    site_.set_clock(now += 500ms);
    // One more guess at this moment keeps the user name held back for strangers, so the altered
    // cookie is tested against a wait that is in force.
    login("somchai", "guess", "", from_address("198.51.9.9"));
    EXPECT_EQ(login("somchai", "secret-pw", "", from_address("192.0.2.10", altered)).header("Location"),
              "/backend_setting/index.html?error=throttled");
    // Guesses from the staff member's own browser count on their own.
    for (int i = 0; i < 5; ++i) login("somchai", "typo", "", from_address("192.0.2.10", device));
    // Five typos use up the browser's own allowance, as five failures do for any other client. The
    // device cookie gives a separate count, not an exemption, so the right password has to wait
    // here too.
    EXPECT_EQ(login("somchai", "secret-pw", "", from_address("192.0.2.10", device)).header("Location"),
              "/backend_setting/index.html?error=throttled");
}

// While somchai was held back for guesses at his user name, his barcode with the right
// password used to get in: both now count against the one employee.
TEST_F(AuthTest, TheBarcodeAndTheUserNameCountAsOneEmployee) {
    // The clock stays fixed for the whole test, so no wait ends and each refusal comes from the
    // counts alone.
    site_.set_clock(TestSite::local_time(2026, 12, 15, 9));
    for (int i = 0; i < 5; ++i) login("somchai", "wrong", "", from_address("198.51.100.1"));
    // The five failures were typed with the user name, but the barcode is refused from the same
    // address. The count therefore has to go by the employee found, not by the text typed.
    EXPECT_EQ(login("8850001", "secret-pw", "", from_address("198.51.100.1")).header("Location"),
              "/backend_setting/index.html?error=throttled");
    // Each of these five comes from an address not used before, so none is held back by its own
    // earlier failures, and the employee's total rises to ten.
    for (int i = 0; i < 5; ++i) login("8850001", "wrong", "", from_address(fmt::format("198.51.100.{}", i + 2)));
    // Ten failures for the one employee, whichever was typed: strangers wait from anywhere.
    for (const char* typed : {"8850001", "somchai  "}) {
        // This address has no failures of its own, so the refusal can only come from the
        // employee's total. The trailing blanks in the second name must not open a fresh count.
        EXPECT_EQ(login(typed, "secret-pw", "", from_address("203.0.113.9")).header("Location"),
                  "/backend_setting/index.html?error=throttled")
            << typed;
    }
    // Another employee is not held back.
    EXPECT_EQ(login("8850003", "nonick-pw", "", from_address("203.0.113.9")).header("Location"),
              "/backend_setting/index.html?error=db");
}

TEST_F(AuthTest, ACookieCopiedBeforeLogoutOpensNothingAfterIt) {
    const HeaderList cookie = cookie_from(login("somchai", "secret-pw"));
    // The copy stands for a cookie kept somewhere else. Deleting the cookie in one browser cannot
    // reach it, so the server has to remember the logout itself.
    const HeaderList copy = cookie;
    ASSERT_EQ(page(copy).status, 200);

    logging::Capture log;
    const Reply out = site_.client().get("/logout", cookie);
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.header("Location"), "/backend_setting/index.html");
    EXPECT_NE(out.header("Set-Cookie").find("Max-Age=0"), std::string::npos);

    const Reply refused = page(copy);
    EXPECT_EQ(refused.status, 303);
    EXPECT_EQ(refused.header("Location"), "/backend_setting/index.html?next=%2Fbackend_setting%2Fmain.html");
    // The refusal also deletes the cookie, so that the browser stops sending a session that is
    // over.
    EXPECT_NE(refused.header("Set-Cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(endpoint(copy).status, 401);
    EXPECT_TRUE(log.contains("🔒 Session of user E001 refused for path: /backend_setting/main.html (ended by a logout)"))
        << log.joined();
    // The copy can still be read in full, as its listed values show. It is refused because its
    // generation, 0, is behind the one stored for the employee since the logout.
    EXPECT_TRUE(log.contains("🔒 Unauthorized access: No session found for path: /api/protected (Session Values: "
                             "map[full_name:สมชาย ใจดี session_generation:0 user_id:E001 user_name:somchai])"))
        << log.joined();

    // A new login works; the old copy stays refused, and its logout ends nothing more.
    const HeaderList again = cookie_from(login("somchai", "secret-pw"));
    EXPECT_EQ(page(again).status, 200);
    // A logout with an ended session must not raise the generation again, or an old copy could be
    // used to end the employee's newer sessions.
    site_.client().get("/logout", copy);
    EXPECT_EQ(endpoint(again).body, "done");
    EXPECT_EQ(endpoint(copy).status, 401);
    auto rows = app_->db->query("", "SELECT EMP_ID, SS_GENERATION FROM CONFIG.NEWPXR_STAFF_SESSION");
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].text(0), "E001");
    // Two logouts were requested but the generation is 1, so only the one made with a live session
    // counted.
    EXPECT_EQ(rows.value()[0].integer(1), 1);
}

TEST_F(AuthTest, AnEmployeeTheErpNoLongerEmploysIsRefusedWithinAMinute) {
    const auto start = TestSite::local_time(2026, 12, 15, 9);
    site_.set_clock(start);
    const HeaderList cookie = cookie_from(login("somchai", "secret-pw"));
    ASSERT_EQ(page(cookie).status, 200);
    // The status changes just after the employee was checked, so the next answers show how long
    // that earlier result is reused.
    site_.db().run("UPDATE TARVODB.EMPLOYEE SET EM_STATUS = 'RS' WHERE EMP_ID = 'E001'");
    // The ERP is asked at most once a minute.
    site_.set_clock(start + 59s);
    // At 59 seconds the earlier result still holds, so the endpoint lets the request in although
    // the table already says otherwise.
    EXPECT_EQ(endpoint(cookie).body, "done");
    site_.set_clock(start + 61s);
    EXPECT_EQ(endpoint(cookie).status, 401);
    EXPECT_EQ(page(cookie).status, 303);
    // Taken back on: let in again at the next question.
    site_.db().run("UPDATE TARVODB.EMPLOYEE SET EM_STATUS = 'NM' WHERE EMP_ID = 'E001'");
    // This is 61 seconds after the last question, so the table is asked again. The same cookie
    // works once more: leaving employment suspends a session here but does not end it as a logout
    // does.
    site_.set_clock(start + 122s);
    EXPECT_EQ(page(cookie).status, 200);
}

TEST_F(AuthTest, ASessionEndsEightHoursAfterItsLoginAndOneSignedInTheFutureIsRefused) {
    const auto start = TestSite::local_time(2026, 12, 15, 9);
    site_.set_clock(start);
    const HeaderList cookie = cookie_from(login("somchai", "secret-pw"));
    // The limit is inclusive: a session exactly eight hours old still works, and one second later
    // it does not. The age is checked on the server, since a client may keep a cookie past its
    // Max-Age.
    site_.set_clock(start + 8h);
    EXPECT_EQ(page(cookie).status, 200);
    site_.set_clock(start + 8h + 1s);
    EXPECT_EQ(page(cookie).status, 303);
    EXPECT_EQ(endpoint(cookie).status, 401);

    // The session is signed with the clock an hour ahead, then the clock is set back. Accepting it
    // would let it live for nine hours from now instead of eight.
    site_.set_clock(start + 1h);
    const HeaderList ahead = site_.logged_in("E001");
    site_.set_clock(start);
    EXPECT_EQ(page(ahead).status, 303);
    EXPECT_EQ(endpoint(ahead).status, 401);
}

TEST_F(AuthTest, WhileTheDatabaseCannotSayWhetherASessionEndedTheBackOfficeAsksToTryLater) {
    // This session is made directly, without a login, so the table dropped next is needed only for
    // checking it.
    const HeaderList cookie = site_.logged_in("E001");
    site_.db().run("DROP TABLE CONFIG.NEWPXR_STAFF_SESSION");
    const Reply shown = page(cookie);
    // Without the table the server cannot tell a live session from an ended one. It neither lets
    // the request in nor sends the user to log in again, but answers 503 with a time to retry, and
    // the endpoint does the same.
    EXPECT_EQ(shown.status, 503);
    EXPECT_EQ(shown.header("Retry-After"), "60");
    EXPECT_EQ(endpoint(cookie).status, 503);
    // Nor can anybody log in: the new session could not be given its generation.
    EXPECT_EQ(login("somchai", "secret-pw").header("Location"), "/backend_setting/index.html?error=db");
}

}  // namespace
