/*
 * A small blocking HTTP/1.1 client for the loopback address, with builders for multipart and
 * URL-encoded bodies. Client::request uses a new connection each time, reads until it ends and
 * parses once. RawConnection::read_reply instead keeps the connection and removes just one reply
 * from buffer_, leaving later bytes for the next call. Both rely on parse_reply, where 0 means
 * incomplete, and on fill, which does the receiving and notes the end of the stream in eof_.
 */
#include "http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace testing_support {
namespace {

// Header names ignore case. The casts are needed because tolower is undefined for negative values,
// which a plain char can hold.
bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int connect_to(std::uint16_t port, const std::string& host) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this the kernel may hold back a small write until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Parses one response from the front of buf; returns bytes used, 0 when incomplete.
size_t parse_reply(const std::string& buf, Reply& out, bool eof, bool head_request) {
    auto end = buf.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::string_view head(buf.data(), end);
    auto line_end = head.find("\r\n");
    std::string_view status_line = head.substr(0, line_end);
    auto sp = status_line.find(' ');
    if (sp == std::string_view::npos) return 0;
    // Takes the three characters after the first space: "HTTP/1.1 200 OK" gives 200.
    out.status = std::atoi(std::string(status_line.substr(sp + 1, 3)).c_str());
    // read_reply parses into the same Reply again after each read, so headers from an incomplete
    // attempt must go first.
    out.headers.clear();
    size_t pos = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
        auto next = head.find("\r\n", pos);
        std::string_view line = head.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            out.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        if (next == std::string_view::npos) break;
        pos = next + 2;
    }
    size_t body_start = end + 4;
    // These replies end at the blank line even when they carry a Content-Length, as a reply to
    // HEAD may. Going by the length would mean waiting for bytes that never come.
    bool no_body = head_request || out.status == 304 || out.status == 204 || (out.status >= 100 && out.status < 200);
    if (no_body) {
        out.body.clear();
        return body_start;
    }
    std::string cl = out.header("Content-Length");
    if (!cl.empty()) {
        size_t n = std::stoull(cl);
        if (buf.size() < body_start + n) return 0;
        out.body = buf.substr(body_start, n);
        return body_start + n;
    }
    // With no length given, only the end of the connection marks the end of the body.
    if (!eof) return 0;
    out.body = buf.substr(body_start);
    return buf.size();
}

}  // namespace

std::string Reply::header(std::string_view name) const {
    // Returns the first match, and an empty string when there is none. headers_named is for fields
    // that may repeat, such as Set-Cookie.
    for (const auto& [k, v] : headers)
        if (iequal(k, name)) return v;
    return {};
}

std::vector<std::string> Reply::headers_named(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : headers)
        if (iequal(k, name)) out.push_back(v);
    return out;
}

Reply Client::request(std::string_view method, std::string_view target, const HeaderList& headers,
                      std::string_view body) const {
    RawConnection conn(port_);
    std::string req;
    req += method;
    req += ' ';
    req += target;
    req += " HTTP/1.1\r\nHost: ";
    req += host_ + ":" + std::to_string(port_);
    // read_all stops when the server closes. On a connection kept open it would sit through its
    // whole timeout after the reply.
    req += "\r\nConnection: close\r\n";
    bool has_length = false;
    for (const auto& [k, v] : headers) {
        // A caller who sets either field takes over the framing, so a test can send a length that
        // differs from the body.
        if (iequal(k, "Content-Length") || iequal(k, "Transfer-Encoding")) has_length = true;
        req += k + ": " + v + "\r\n";
    }
    // POST and PUT state a length even for an empty body, as Content-Length: 0.
    if (!has_length && (!body.empty() || method == "POST" || method == "PUT"))
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    req += "\r\n";
    req += body;
    Reply r;
    if (!conn.send(req)) {
        r.error = "could not send request";
        return r;
    }
    // The 30 seconds apply to each wait for data, not to the whole reply.
    std::string all = conn.read_all(30000);
    if (parse_reply(all, r, true, method == "HEAD") == 0) r.error = "no complete reply; got: " + all.substr(0, 200);
    return r;
}

Reply Client::post(std::string_view target, std::string_view content_type, std::string_view body,
                   const HeaderList& headers) const {
    HeaderList h = headers;
    h.emplace_back("Content-Type", std::string(content_type));
    return request("POST", target, h, body);
}

RawConnection::RawConnection(std::uint16_t port) : fd_(connect_to(port, "127.0.0.1")) {}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error; otherwise SIGPIPE would end the test program.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool RawConnection::fill(int timeout_ms) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    // A timeout returns false but leaves eof_ unset, so the caller can try again later.
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // 0 is an orderly close and a negative value an error such as a reset; both count as the end
    // of the stream.
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(buf, static_cast<size_t>(n));
    return true;
}

std::string RawConnection::read_all(int timeout_ms) {
    while (fill(timeout_ms)) {
    }
    std::string out = std::move(buffer_);
    // A string that was moved from has no specified content, so it is emptied explicitly.
    buffer_.clear();
    return out;
}

Reply RawConnection::read_reply(int timeout_ms) {
    Reply r;
    for (;;) {
        // Parses before reading, since the previous read may already have brought this reply too.
        // The last argument says that the reply does not answer a HEAD request.
        size_t used = parse_reply(buffer_, r, eof_, false);
        if (used) {
            buffer_.erase(0, used);
            return r;
        }
        if (!fill(timeout_ms)) {
            // fill may have just found the end of the stream. A body without a length, judged
            // incomplete a moment ago, is then complete and gets a second parse.
            if (eof_ && (used = parse_reply(buffer_, r, true, false))) {
                buffer_.erase(0, used);
                return r;
            }
            r.error = "no complete reply; got: " + buffer_.substr(0, 200);
            return r;
        }
    }
}

bool RawConnection::closed_by_peer(int timeout_ms) {
    // Data that arrives before the close stays in buffer_ and can still be read.
    while (!eof_ && fill(timeout_ms)) {
    }
    return eof_;
}

// Each part begins with its delimiter line and ends with a line break; body() adds the closing
// delimiter, so parts can be chained in any number.
MultipartBuilder& MultipartBuilder::field(std::string_view name, std::string_view value) {
    parts_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + std::string(name) + "\"\r\n\r\n";
    parts_ += value;
    parts_ += "\r\n";
    return *this;
}

MultipartBuilder& MultipartBuilder::file(std::string_view field, std::string_view filename, std::string_view content,
                                         std::string_view type) {
    std::string escaped;
    for (char c : filename) {
        // A bare quote would end the quoted file name early; browsers send %22 for it as well.
        if (c == '"') escaped += "%22";
        else escaped.push_back(c);
    }
    parts_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + std::string(field) +
              "\"; filename=\"" + escaped + "\"\r\nContent-Type: " + std::string(type) + "\r\n\r\n";
    parts_ += content;
    parts_ += "\r\n";
    return *this;
}

// Leaves parts_ as it is, so further parts may be added after a call.
std::string MultipartBuilder::body() const { return parts_ + "--" + boundary_ + "--\r\n"; }

std::string MultipartBuilder::content_type() const { return "multipart/form-data; boundary=" + boundary_; }

std::string form_encode(const HeaderList& fields) {
    static const char hex[] = "0123456789ABCDEF";
    auto enc = [](std::string_view s) {
        std::string out;
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out.push_back(static_cast<char>(c));
            else if (c == ' ') out.push_back('+');
            else {
                out.push_back('%');
                // The high four bits come first: '&' is 0x26 and becomes %26. The loop variable is
                // unsigned because a negative char would index outside the table.
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            }
        }
        return out;
    };
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out.push_back('&');
        out += enc(k) + "=" + enc(v);
    }
    return out;
}

}  // namespace testing_support
