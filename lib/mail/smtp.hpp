// Sending one message through an SMTP submission server (RFC 5321, 3207, 4954): EHLO,
// STARTTLS with a verified certificate, AUTH PLAIN or LOGIN, the envelope and the data.
// Blocking: meant for a background thread.
#pragma once

#include "mail/message.hpp"

#include <chrono>
#include <string>

namespace mail {

struct SmtpSettings {
    enum class Tls {
        StartTls,  // required: a server that does not offer STARTTLS is an error
        None,      // plain text all the way; no password is ever sent this way
    };

    std::string host;
    int port = 587;
    std::string user;  // empty: no AUTH
    std::string password;
    Tls tls = Tls::StartTls;
    std::string ca_file;  // certificates to trust, PEM; empty: the system's trust store
    std::chrono::seconds timeout{30};  // for each step: connecting, each read, each write
    std::string helo_name = "localhost";
};

// How one delivery ended, as a sender of many messages needs to know it.
enum class Outcome {
    Delivered,  // the server accepted the message for every recipient
    // This message never will be: the server refused what it holds for good (a 5xx reply
    // to its data, such as 554 for its content or 552 for its size), or it cannot be
    // formatted. Other messages may still go.
    Refused,
    // Not now: no connection, a timeout, a broken TLS link, a 4xx reply; or a 5xx refusal
    // that every message would meet (of the login, the sender, a recipient, STARTTLS).
    // Worth trying again later, after the cause is gone.
    Deferred,
};

struct SendResult {
    Outcome outcome = Outcome::Delivered;
    // Empty when delivered; otherwise one line in English naming the step that failed
    // (connect, EHLO, STARTTLS, AUTH, MAIL FROM, RCPT TO, DATA) with the server's reply or
    // the I/O error. The password never appears in it.
    std::string error;
    bool delivered() const { return outcome == Outcome::Delivered; }
};

// Sends one message. A message that cannot be formatted, or a user with Tls::None, fails
// before connecting.
SendResult send(const SmtpSettings& settings, const Message& message);

}  // namespace mail
