// mail::send against a real SMTP server (aiosmtpd): delivery in plain text and over
// STARTTLS with AUTH, and every way a delivery must fail without handing the message or
// the password to the wrong party.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <string>

#include "certificate.hpp"
#include "child_process.hpp"
#include "mail/smtp.hpp"
#include "temp_dir.hpp"
#include "test_smtp_server.hpp"

using mail_testing::TestSmtpServer;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Tls = mail::SmtpSettings::Tls;

namespace {

// Sends mail through mail::send and checks both sides: the error and outcome it returns, and the
// messages the server recorded. SmtpTest starts a TestSmtpServer per test or per case and is
// skipped where aiosmtpd is not available, while the SmtpRefusal tests use a plain listening
// socket or a closed port instead. Error texts begin with the step that failed (connect, STARTTLS,
// AUTH, RCPT TO, DATA, message), so a matching prefix also shows how far the delivery got. The
// settings start from settings_for and each test changes only what it is about.
const std::string kThaiSubject = "ลูกค้าสอบถาม: ขอใบเสนอราคาและนัดทดลองขับ วันเสาร์นี้ (สาขาบางนา) — ด่วน";
const std::string kThaiText = "เรียนทีมขาย\nลูกค้าขอให้โทรกลับ 081-234-5678\n\nขอบคุณครับ";
// SMTP ends lines with CRLF, so each "\n" of kThaiText arrives as "\r\n" and the empty line in it
// as "\r\n\r\n".
const std::string kThaiTextAsSent = "เรียนทีมขาย\r\nลูกค้าขอให้โทรกลับ 081-234-5678\r\n\r\nขอบคุณครับ";
const std::string kPassword = "s3cret Pa55word";

// A message that is valid as it stands, so a test that sends it can blame a failure on the server
// or the settings.
mail::Message enquiry(std::vector<std::string> to = {"sales@example.org"}) {
    return {"website@example.org", std::move(to), kThaiSubject, kThaiText};
}

// Leaves user, password and ca_file at their defaults; tests that log in or verify a certificate
// set them afterwards. The time limit keeps a stuck server from hanging the test run.
mail::SmtpSettings settings_for(const TestSmtpServer& server, Tls tls) {
    mail::SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = server.port();
    s.tls = tls;
    s.timeout = std::chrono::seconds(10);
    s.helo_name = "site.example.org";
    return s;
}

// A loopback port that takes connections (the kernel completes them) but never answers.
class SilentListener {
public:
    // Port 0 lets the system choose a free port, and this constructor also binds and listens, so
    // clients can connect as soon as the object exists.
    SilentListener() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {}
    // Asks the socket for its address, because the port requested was 0 and only the bound socket
    // knows the real one.
    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // True when some client has connected (a completed connection waits in the backlog).
    bool was_called() {
        // Non-blocking, so that accept returns at once with an error when nobody has connected; a
        // blocking accept would wait for ever in the tests that expect no client. A successful
        // accept takes the connection out of the backlog, so a second call reports only a further
        // client.
        boost::system::error_code ec;
        acceptor_.non_blocking(true, ec);
        boost::asio::ip::tcp::socket peer(io_);
        acceptor_.accept(peer, ec);
        return !ec;
    }

private:
    // Must stay above acceptor_, which is built on it and has to be destroyed before it.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

class SmtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so the check for aiosmtpd runs once per process and not before every test.
        // GTEST_SKIP in SetUp also keeps the test body from running.
        static const std::string missing = mail_testing::aiosmtpd_missing();
        if (!missing.empty()) GTEST_SKIP() << "skipped: no SMTP server to test against: " << missing;
    }

    mail_testing::Certificate certificate(const std::string& name, const std::string& names) {
        // The check is an EXPECT because ASSERT macros can only be used in functions that return
        // void. After a failure the test goes on with the paths it was given.
        auto c = mail_testing::make_certificate(dir_.path(), name, names);
        EXPECT_EQ(c.error, "");
        return c;
    }

    testing_support::TempDir dir_;
};

TEST_F(SmtpTest, DeliversToEveryRecipientWithThaiSubjectAndBodyIntact) {
    TestSmtpServer server(dir_.path());
    ASSERT_TRUE(server.ready()) << server.log();

    auto message = enquiry({"sales@example.org", "service@example.org"});
    EXPECT_EQ(mail::send(settings_for(server, Tls::None), message).error, "");

    auto received = server.received();
    // An ASSERT, since received[0] below needs an element to exist.
    ASSERT_EQ(received.size(), 1u) << server.log();
    const auto& r = received[0];
    EXPECT_EQ(r["mail_from"], "website@example.org");
    // The envelope recipients, from the RCPT TO commands; the next check reads the To header,
    // which lists the same addresses in one line. Both must name everybody.
    EXPECT_EQ(r["rcpt_tos"], nlohmann::json({"sales@example.org", "service@example.org"}));
    EXPECT_EQ(r["to"], "sales@example.org, service@example.org");
    EXPECT_EQ(r["subject"], kThaiSubject);
    EXPECT_EQ(r["content_type"], "text/plain");
    EXPECT_EQ(r["charset"], "utf-8");
    EXPECT_EQ(r["body"], kThaiTextAsSent);
    EXPECT_EQ(r["tls"], false);
    // No login took place, which the server records as null and not as an empty name.
    EXPECT_TRUE(r["user"].is_null());
}

// Covers both ways of naming the server and both login mechanisms. With nothing excluded the
// client picks PLAIN; when the server does not offer PLAIN it must fall back to LOGIN. The one
// certificate names the address and the host, so it serves both cases.
TEST_F(SmtpTest, LogsInOverStartTlsWithAVerifiedCertificate) {
    auto cert = certificate("server", "DNS:localhost,IP:127.0.0.1");
    struct Case {
        const char* host;  // checked against the certificate as an address or a DNS name
        std::vector<std::string> excluded;
        const char* mechanism;
    } cases[] = {
        {"127.0.0.1", {}, "PLAIN"},
        {"localhost", {"PLAIN"}, "LOGIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // A directory per case keeps the files of one server apart from those of the next.
        testing_support::TempDir case_dir;
        TestSmtpServer server(case_dir.path(), {cert.cert, cert.key, "staff", kPassword, c.excluded});
        ASSERT_TRUE(server.ready()) << server.log();
        auto settings = settings_for(server, Tls::StartTls);
        settings.host = c.host;
        // The certificate is its own CA, so naming it here is what makes verification succeed.
        settings.ca_file = cert.cert.string();
        settings.user = "staff";
        settings.password = kPassword;

        EXPECT_EQ(mail::send(settings, enquiry()).error, "");

        auto received = server.received();
        ASSERT_EQ(received.size(), 1u) << server.log();
        EXPECT_EQ(received[0]["tls"], true);
        EXPECT_EQ(received[0]["user"], "staff");
        EXPECT_EQ(received[0]["mechanism"], c.mechanism);
        EXPECT_EQ(received[0]["subject"], kThaiSubject);
    }
}

// TLS is set up correctly here, so the password is the only thing that can fail. Only the start of
// the error is compared, as the rest of the line is the server's own wording; the second check
// then looks for the password in the whole text.
TEST_F(SmtpTest, AWrongPasswordFailsAtAuthWithoutQuotingIt) {
    auto cert = certificate("server", "IP:127.0.0.1");
    TestSmtpServer server(dir_.path(), {cert.cert, cert.key, "staff", kPassword, {}});
    ASSERT_TRUE(server.ready()) << server.log();
    auto settings = settings_for(server, Tls::StartTls);
    settings.ca_file = cert.cert.string();
    settings.user = "staff";
    settings.password = "not the password";

    std::string error = mail::send(settings, enquiry()).error;

    EXPECT_THAT(error, StartsWith("AUTH: the server replied 535"));
    EXPECT_THAT(error, Not(HasSubstr(settings.password)));
    EXPECT_TRUE(server.received().empty());
}

// Each case spoils one thing only. The stranger's certificate carries the same names as the good
// one, so just the issuer is wrong; the other-name certificate is given as its own CA, so its
// chain verifies and just the name check can fail, once for an address and once for a host name.
TEST_F(SmtpTest, ACertificateThatCannotBeTrustedStopsBeforeAuth) {
    auto good = certificate("server", "DNS:localhost,IP:127.0.0.1");
    auto stranger = certificate("stranger", "DNS:localhost,IP:127.0.0.1");
    auto other_name = certificate("other-name", "DNS:mail.example,IP:192.0.2.1");
    struct Case {
        const char* name;
        // A reference to a local above, which therefore has to be declared before the table and
        // live as long as it.
        const mail_testing::Certificate& served;
        std::string ca_file;
        const char* host;
        const char* error;
    } cases[] = {
        {"signed by an unknown CA", good, stranger.cert.string(), "127.0.0.1",
         "STARTTLS: certificate verification failed: "},
        {"for another address", other_name, other_name.cert.string(), "127.0.0.1",
         "STARTTLS: certificate verification failed: IP address mismatch"},
        {"for another host name", other_name, other_name.cert.string(), "localhost",
         "STARTTLS: certificate verification failed: hostname mismatch"},
        {"no CA file", good, (dir_.path() / "missing.pem").string(), "127.0.0.1",
         "STARTTLS: cannot load trusted certificates from "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir case_dir;
        // The server would accept this user and password, so an empty mailbox means that the
        // client stopped by itself.
        TestSmtpServer server(case_dir.path(), {c.served.cert, c.served.key, "staff", kPassword, {}});
        ASSERT_TRUE(server.ready()) << server.log();
        auto settings = settings_for(server, Tls::StartTls);
        settings.host = c.host;
        settings.ca_file = c.ca_file;
        settings.user = "staff";
        settings.password = kPassword;

        EXPECT_THAT(mail::send(settings, enquiry()).error, StartsWith(c.error));
        EXPECT_TRUE(server.received().empty());
    }
}

// This server is started without a certificate and so offers no STARTTLS. The client must give up
// there and not carry on in plain text.
TEST_F(SmtpTest, StartTlsIsRequiredWhenAsked) {
    TestSmtpServer server(dir_.path());
    ASSERT_TRUE(server.ready()) << server.log();

    EXPECT_EQ(mail::send(settings_for(server, Tls::StartTls), enquiry()).error,
              "STARTTLS: the server does not offer STARTTLS");
    EXPECT_TRUE(server.received().empty());
}

TEST_F(SmtpTest, ARefusedRecipientFailsTheDeliveryNamingIt) {
    TestSmtpServer server(dir_.path());
    ASSERT_TRUE(server.ready()) << server.log();

    std::string error = mail::send(settings_for(server, Tls::None),
                                   enquiry({"sales@example.org", "nobody@refused.example"}))
                            .error;

    EXPECT_EQ(error, "RCPT TO <nobody@refused.example>: the server replied 550 5.1.1 No such mailbox here");
    EXPECT_TRUE(server.received().empty());
}

// A sender of many messages must tell a message the server will never take (give it up,
// send the next) from a failure every message would meet (wait, then try again).
TEST_F(SmtpTest, EachFailureSaysWhetherTheMessageOrTheWholeSenderMustWait) {
    auto cert = certificate("server", "IP:127.0.0.1");
    // One server takes all the cases, which lets the count at the end show that exactly one of the
    // six messages got through.
    TestSmtpServer server(dir_.path(), {cert.cert, cert.key, "staff", kPassword, {}});
    ASSERT_TRUE(server.ready()) << server.log();
    auto settings = settings_for(server, Tls::StartTls);
    settings.ca_file = cert.cert.string();
    settings.user = "staff";
    settings.password = kPassword;
    // The marker in the text, such as [refuse-554], makes the test server answer DATA with that
    // code.
    auto with_text = [](std::string text) { return mail::Message{"website@example.org", {"sales@example.org"}, "s", text}; };
    struct Case {
        const char* name;
        mail::Message message;
        std::string password;
        // A 554 to the content gives Refused, but a 550 to a recipient or a 535 to the login gives
        // Deferred: those would meet the next message too, so the permanent code alone does not
        // decide.
        mail::Outcome outcome;
        const char* error;
    } cases[] = {
        {"accepted", enquiry(), kPassword, mail::Outcome::Delivered, ""},
        {"its content refused for good (554)", with_text("ซื้อเลย [refuse-554]"), kPassword, mail::Outcome::Refused,
         "DATA: the server replied 554"},
        {"its content deferred (451)", with_text("[defer-451]"), kPassword, mail::Outcome::Deferred,
         "DATA: the server replied 451"},
        {"a recipient refused (550), as for every message", enquiry({"nobody@refused.example"}), kPassword,
         mail::Outcome::Deferred, "RCPT TO <nobody@refused.example>: the server replied 550"},
        {"the login refused (535), as for every message", enquiry(), "wrong", mail::Outcome::Deferred,
         "AUTH: the server replied 535"},
        {"a subject that would add headers", {"a@example.org", {"b@example.org"}, "Hi\r\nBcc: x@evil.example", "t"},
         kPassword, mail::Outcome::Refused, "message: Subject contains a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, as settings is shared and the login case puts a wrong password
        // in it.
        settings.password = c.password;
        const mail::SendResult sent = mail::send(settings, c.message);
        EXPECT_EQ(sent.outcome, c.outcome) << sent.error;
        EXPECT_EQ(sent.delivered(), c.outcome == mail::Outcome::Delivered);
        EXPECT_THAT(sent.error, StartsWith(c.error));
    }
    EXPECT_EQ(server.received().size(), 1u) << "only the accepted one";

    // No server at all: a matter of waiting.
    settings.port = testing_support::free_port();
    EXPECT_EQ(mail::send(settings, enquiry()).outcome, mail::Outcome::Deferred);
}

// The cases below need no SMTP server.

TEST(SmtpRefusal, NothingIsSentForAPasswordWithoutTlsOrAMessageThatWouldInjectHeaders) {
    struct Case {
        const char* name;
        mail::Message message;
        std::string user;
        const char* error;
    } cases[] = {
        {"a password without TLS", enquiry(), "staff", "AUTH: refused"},
        {"a line break in the subject", {"a@example.org", {"b@example.org"}, "Hi\r\nBcc: x@evil.example", "t"}, "",
         "message: Subject contains a line break"},
        {"a line break in a recipient", {"a@example.org", {"b@example.org", "c@example.org\nDATA"}, "s", "t"}, "",
         "message: To address 2 contains a line break"},
        {"a line break in the sender", {"a@example.org\r\nRCPT TO:<x@evil.example>", {"b@example.org"}, "s", "t"}, "",
         "message: From address contains a line break"},
        {"no recipient", {"a@example.org", {}, "s", "t"}, "", "message: no recipient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so a connection made in one case cannot be counted in another.
        SilentListener listener;
        mail::SmtpSettings settings;
        settings.host = "127.0.0.1";
        settings.port = listener.port();
        settings.tls = Tls::None;
        settings.user = c.user;
        settings.password = kPassword;

        std::string error = mail::send(settings, c.message).error;

        EXPECT_THAT(error, StartsWith(c.error));
        EXPECT_THAT(error, Not(HasSubstr(kPassword)));
        // Stronger than an error alone: the client never even opened a connection.
        EXPECT_FALSE(listener.was_called());
    }
}

// The connection succeeds, as the kernel completes it, and the client then waits for a greeting
// that does not come. That is why the error speaks of reading.
TEST(SmtpRefusal, AServerThatNeverAnswersFailsWithinTheTimeout) {
    SilentListener listener;
    mail::SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = listener.port();
    settings.tls = Tls::None;
    settings.timeout = std::chrono::seconds(1);

    auto start = std::chrono::steady_clock::now();
    std::string error = mail::send(settings, enquiry()).error;

    EXPECT_EQ(error, "connect: reading: no answer within the time limit");
    // Shows that the failure came after the connection was made, unlike the closed port in the
    // next test.
    EXPECT_TRUE(listener.was_called());
    // Far above the limit of 1 second, so a slow machine does not fail the test while an endless
    // wait still does.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // not waiting for ever
}

TEST(SmtpRefusal, AClosedPortFailsAtConnect) {
    // Kept in a variable because the expected error quotes it along with the host.
    std::uint16_t port = testing_support::free_port();
    mail::SmtpSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port;
    settings.tls = Tls::None;

    EXPECT_EQ(mail::send(settings, enquiry()).error, "connect: 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

}  // namespace
