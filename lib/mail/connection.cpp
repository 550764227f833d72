/*
 * A blocking, line-oriented client connection built on asynchronous operations, so that each can
 * be given a time limit. Every network step goes through run(), which drives the private
 * io_context until the step's handler has fired or the time is up. The methods return an empty
 * string on success and otherwise a message for people. The order is connect, then optionally
 * start_tls, with write and read_line using the TLS stream once it exists. A failed network step
 * closes the connection for good: broken_ is never reset here, so later steps fail at once.
 */
#include "mail/connection.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <fmt/format.h>

namespace mail {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using boost::system::error_code;
using tcp = asio::ip::tcp;

// A reply line is at most 512 bytes (RFC 5321 4.5.3.1.5); a server may be generous with
// its texts, but a line without end is an error, not a growing buffer.
constexpr std::size_t kMaxLineBytes = 16 * 1024;

}  // namespace

// The timeout applies to each operation and not to the whole session: connect runs two, name
// lookup and connecting, and may take up to twice as long.
Connection::Connection(std::chrono::steady_clock::duration timeout) : timeout_(timeout), socket_(io_) {}

Connection::~Connection() = default;

// Starts one operation, whose handler is passed to `start`, and runs it for at most the
// timeout. The handler may still be queued after a time-out; it owns what it writes to,
// and the io_context never runs again once the connection is closed.
template <class Start>
error_code Connection::run(Start start) {
    if (broken_) return asio::error::not_connected;
    auto result = std::make_shared<std::optional<error_code>>();
    // The extra parameters swallow what the operations report besides the error, such as a byte
    // count or the chosen endpoint, so one handler fits all of them.
    start([result](const error_code& ec, auto&&...) { *result = ec; });
    // The io_context stops when it runs out of work, as it does after each finished operation;
    // without restart() the next run_for would return at once.
    io_.restart();
    io_.run_for(timeout_);
    // An empty optional means that the handler never ran, which differs from a handler that ran
    // and reported success.
    if (*result) return **result;
    close();
    return asio::error::timed_out;
}

std::string Connection::fail(std::string_view what, const error_code& ec) {
    close();
    if (ec == asio::error::timed_out) return fmt::format("{}: no answer within the time limit", what);
    if (ec == asio::error::eof) return fmt::format("{}: the server closed the connection", what);
    return fmt::format("{}: {}", what, ec.message());
}

void Connection::close() {
    broken_ = true;
    error_code ignored;
    socket_.close(ignored);
}

std::string Connection::connect(const std::string& host, int port) {
    if (port <= 0 || port > 65535) return fmt::format("{}:{}: not a port number", host, port);
    tcp::resolver resolver(io_);
    // Shared with the handler, because a lookup that outlasts the time limit may leave its handler
    // queued after connect has returned.
    auto endpoints = std::make_shared<tcp::resolver::results_type>();
    error_code ec = run([&](auto done) {
        resolver.async_resolve(host, std::to_string(port),
                               [endpoints, done](const error_code& e, tcp::resolver::results_type found) mutable {
                                   *endpoints = std::move(found);
                                   done(e);
                               });
    });
    if (ec) return fail(fmt::format("{}:{}", host, port), ec);
    ec = run([&](auto done) { asio::async_connect(socket_, *endpoints, done); });
    if (ec) return fail(fmt::format("{}:{}", host, port), ec);
    return {};
}

std::string Connection::start_tls(const std::string& host, const std::string& ca_file) {
    if (broken_) return "the connection is closed";
    // Anything the server sent after its answer to STARTTLS would be taken as if it came
    // over TLS: refuse it rather than read it later.
    if (!input_.empty()) {
        // input_ can hold such bytes because one read may bring in more than the line that
        // read_line hands out.
        close();
        return "the server sent data before the TLS handshake";
    }
    error_code ec;
    tls_context_.emplace(ssl::context::tls_client);
    tls_context_->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                  ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                              ec);
    if (ca_file.empty()) {
        tls_context_->set_default_verify_paths(ec);
        if (ec) return fail("cannot load the system's trusted certificates", ec);
    } else {
        tls_context_->load_verify_file(ca_file, ec);
        if (ec) return fail(fmt::format("cannot load trusted certificates from {}", ca_file), ec);
    }
    tls_context_->set_verify_mode(ssl::verify_peer);

    // The stream only refers to socket_, so socket_ has to outlive it. From here on write and
    // read_line go through TLS.
    tls_ = std::make_unique<ssl::stream<tcp::socket&>>(socket_, *tls_context_);
    SSL* handle = tls_->native_handle();
    X509_VERIFY_PARAM* expected = SSL_get0_param(handle);
    error_code not_an_address;
    // Used only as a test: an error means that host is a name and not an address literal. The two
    // are matched against different entries of the certificate.
    asio::ip::make_address(host, not_an_address);
    bool set = false;
    if (not_an_address) {
        // Refuses wildcards inside a label, such as "f*.example.com"; a whole label, as in
        // "*.example.com", can still match.
        X509_VERIFY_PARAM_set_hostflags(expected, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // The expected name has to be set before the handshake, since the certificate is checked
        // during it. Verifying the peer alone would accept any certificate with a trusted chain,
        // whatever its host. The second call sends the name (SNI) so that a server with several
        // certificates can choose; SNI carries names only, so the address branch leaves it out.
        set = X509_VERIFY_PARAM_set1_host(expected, host.c_str(), host.size()) == 1 &&
              SSL_set_tlsext_host_name(handle, host.c_str()) == 1;
    } else {
        set = X509_VERIFY_PARAM_set1_ip_asc(expected, host.c_str()) == 1;
    }
    if (!set) {
        close();
        return fmt::format("cannot check the certificate against {}", host);
    }

    ec = run([&](auto done) { tls_->async_handshake(ssl::stream_base::client, done); });
    if (ec) {
        // Asked first because it gives the precise reason, such as an expired certificate, where
        // the handshake error is general. After a time-out with no verification error it is still
        // X509_V_OK, and fail() reports the time limit.
        long verified = SSL_get_verify_result(handle);
        if (verified != X509_V_OK) {
            close();
            return fmt::format("certificate verification failed: {}", X509_verify_cert_error_string(verified));
        }
        return fail("TLS handshake", ec);
    }
    return {};
}

// bytes is not copied for the operation, so it has to stay valid until this returns. Success means
// that all of it was passed to the transport, not that the server has acted on it.
std::string Connection::write(std::string_view bytes) {
    error_code ec = run([&](auto done) {
        if (tls_)
            asio::async_write(*tls_, asio::buffer(bytes.data(), bytes.size()), done);
        else
            asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), done);
    });
    return ec ? fail("sending", ec) : std::string();
}

std::string Connection::read_line(std::string& line) {
    error_code ec = run([&](auto done) {
        // Appends to input_ but never beyond 16384 bytes; a full buffer without a line feed ends
        // the read with not_found, handled below. If input_ already contains a line feed, the read
        // completes without waiting for the network.
        auto buffer = asio::dynamic_buffer(input_, kMaxLineBytes);
        if (tls_)
            asio::async_read_until(*tls_, buffer, '\n', done);
        else
            asio::async_read_until(socket_, buffer, '\n', done);
    });
    if (ec == asio::error::not_found) {
        close();
        return fmt::format("reading: a line longer than {} bytes", kMaxLineBytes);
    }
    if (ec) return fail("reading", ec);
    // What follows the line stays for the next call: with "250-A\r\n250 B\r\n" the line feed is at
    // 6, line becomes "250-A", 7 bytes are erased and "250 B\r\n" remains. A line ended by a bare
    // line feed is accepted too.
    std::size_t end = input_.find('\n');
    line.assign(input_, 0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    input_.erase(0, end + 1);
    return {};
}

}  // namespace mail
