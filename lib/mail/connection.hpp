// A blocking connection to a mail server that reads and writes lines, plain or TLS after
// STARTTLS, where every step ends within the timeout: each runs as an asynchronous
// operation on a private io_context for at most that long, and a step that overruns
// closes the connection.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mail {

class Connection {
public:
    explicit Connection(std::chrono::steady_clock::duration timeout);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Each returns an error text, empty on success. After an error the connection is
    // closed and every later step fails at once.
    std::string connect(const std::string& host, int port);
    // The TLS handshake on the open connection. The server's certificate must chain to
    // a certificate in ca_file (the system's trust store when empty) and name the host
    // (DNS name or IP address); the host name also goes out as SNI.
    std::string start_tls(const std::string& host, const std::string& ca_file);
    std::string write(std::string_view bytes);
    // One line without its CRLF.
    std::string read_line(std::string& line);

private:
    template <class Start>
    boost::system::error_code run(Start start);
    std::string fail(std::string_view what, const boost::system::error_code& ec);
    void close();

    std::chrono::steady_clock::duration timeout_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    std::optional<boost::asio::ssl::context> tls_context_;
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> tls_;
    std::string input_;  // bytes read beyond the last line returned
    bool broken_ = false;
};

}  // namespace mail
