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

// Empty when the server accepted the message for every recipient; otherwise one line in
// English naming the step that failed (connect, EHLO, STARTTLS, AUTH, MAIL FROM, RCPT TO,
// DATA) with the server's reply or the I/O error. The password never appears in it.
// A message that cannot be formatted, or a user with Tls::None, fails before connecting.
std::string send(const SmtpSettings& settings, const Message& message);

}  // namespace mail
