#include <utility>  // before Boost: asio's awaitable.hpp needs std::exchange under GCC 12 + C++20

#include "http/server.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/http_date.hpp"
#include "http/limits.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "log/log.hpp"

namespace http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The Date header, formatted at most once a second per thread.
const std::string& date_now() {
    thread_local std::time_t last = 0;
    thread_local std::string text;
    std::time_t now = std::time(nullptr);
    if (now != last) {
        last = now;
        text = format_http_date(now);
    }
    return text;
}

bool bodyless_status(int status) { return status == 204 || status == 304 || (status >= 100 && status < 200); }

}  // namespace

class Connection;

struct Server::Impl {
    Impl(const Router& r, limits::Timeouts t) : router(r), timeouts(t) {}

    const Router& router;
    const limits::Timeouts timeouts;
    // Declared first so it is destroyed last: worker jobs hold work on the io_context.
    asio::thread_pool workers{limits::kWorkerThreads};
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    std::string error;
    std::atomic<bool> stopping{false};

    std::mutex connections_mutex;
    std::list<std::weak_ptr<Connection>> connections;

    // Closes connections whose operation overran its deadline, once a second.
    asio::steady_timer sweeper{ioc};

    void do_accept();
    void on_accept(error_code ec, tcp::socket socket);
    void sweep();
    void close_all();
    std::list<std::weak_ptr<Connection>>::iterator track(const std::shared_ptr<Connection>& c);
    void untrack(std::list<std::weak_ptr<Connection>>::iterator it);
};

// The body of the request a connection is serving, read on a worker thread while the
// connection's strand is otherwise idle: each piece is read by an operation started on
// the strand, and the worker waits for it.
class ConnectionBody final : public BodySource {
public:
    explicit ConnectionBody(Connection& c) : conn_(c) {}
    ReadResult read(char* buf, std::size_t size) override;

private:
    Connection& conn_;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Server::Impl& server) : socket_(std::move(socket)), server_(server) {
        error_code ec;
        auto ep = socket_.remote_endpoint(ec);
        if (!ec) remote_ = ep.address().to_string() + ":" + std::to_string(ep.port());
    }
    ~Connection() {
        if (file_fd_ >= 0) ::close(file_fd_);
        if (tracked_) server_.untrack(*tracked_);
    }

    void start() {
        tracked_ = server_.track(shared_from_this());
        asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->read_head(); });
    }

    void close() {
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
    }

    bool expired(std::int64_t now) const { return deadline_.load(std::memory_order_relaxed) < now; }

    static std::int64_t ticks_now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    friend class ConnectionBody;

    static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();

    // A deadline is one store, not a timer per operation: timers cost more than the
    // small requests they guard.
    void expire_after(std::chrono::milliseconds d) {
        deadline_.store(ticks_now() + d.count(), std::memory_order_relaxed);
    }
    void expire_never() { deadline_.store(kNoDeadline, std::memory_order_relaxed); }

    void read_head() {
        request_ = Request{};
        response_ = Response{};
        body_.reset();
        head_.emplace();
        head_->header_limit(limits::kHeadBytes);
        head_->body_limit(std::numeric_limits<std::uint64_t>::max());
        abort_ = false;
        expire_after(server_.timeouts.head);
        bhttp::async_read_header(socket_, buffer_, *head_,
                                 beast::bind_front_handler(&Connection::on_head, shared_from_this()));
    }

    void on_head(error_code ec, std::size_t) {
        if (ec == bhttp::error::header_limit) return refuse(431, "Request Header Fields Too Large");
        if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
            ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
            return refuse(400, "Bad Request");
        if (ec) return fail(ec);
        expire_never();

        auto& msg = head_->get();
        request_.method = std::string(msg.method_string());
        request_.target = std::string(msg.target());
        request_.version = msg.version();
        request_.remote = remote_;
        request_keep_alive_ = msg.keep_alive();
        for (const auto& field : msg)
            request_.headers.add(std::string_view(field.name_string().data(), field.name_string().size()),
                                 std::string_view(field.value().data(), field.value().size()));

        // Framing Beast 1.74 accepts but must not: a transfer coding other than chunked
        // (read as "no body"), chunked on HTTP/1.0, and both framings at once.
        if (msg.count(bhttp::field::transfer_encoding)) {
            if (msg.version() < 11) return refuse(400, "Bad Request");
            if (!head_->chunked()) return refuse(501, "Not Implemented");
            if (msg.count(bhttp::field::content_length)) return refuse(400, "Bad Request");
        }
        if (!parse_target()) return refuse(400, "Bad Request");

        Router::Decision d = server_.router.route(request_);
        if (d.redirect_status) {
            redirect(request_, response_, d.redirect_status, d.location);
            return write_response();
        }
        if (!d.handler) {
            plain_error(response_, 404, "404 page not found");
            return write_response();
        }
        handler_ = d.handler;
        if (d.run == Run::Inline) {
            run_handler();
            return write_response();
        }
        asio::post(server_.workers, [self = shared_from_this(),
                                     guard = asio::make_work_guard(server_.ioc)]() mutable {
            self->run_handler();
            asio::post(self->socket_.get_executor(), [self] { self->write_response(); });
        });
    }

    bool parse_target() {
        std::string_view target = request_.target;
        if (!target.starts_with('/')) {
            // absolute form: http://host/path?query
            auto scheme = target.find("://");
            if (scheme == std::string_view::npos) return false;
            auto slash = target.find('/', scheme + 3);
            target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
        auto q = target.find('?');
        request_.raw_path = std::string(target.substr(0, q));
        if (q != std::string_view::npos) request_.query = std::string(target.substr(q + 1));
        auto decoded = percent_decode(request_.raw_path);
        if (!decoded || decoded->find('\0') != std::string::npos) return false;
        request_.path = std::move(*decoded);
        return true;
    }

    void run_handler() {
        request_.body = &body_source_;
        try {
            (*handler_)(request_, response_);
        } catch (const std::exception& e) {
            logging::out("http: panic serving {}: {}", remote_, e.what());
            abort_ = true;
        } catch (...) {
            logging::out("http: panic serving {}: unknown exception", remote_);
            abort_ = true;
        }
    }

    // The rest of the request body, if the handler left some: small rests are read and
    // dropped after the response so the connection stays usable; large ones close it.
    enum class Rest { None, Drain, Close };
    Rest body_rest() const {
        const auto& parser = body_ ? static_cast<const bhttp::basic_parser<true>&>(*body_)
                                   : static_cast<const bhttp::basic_parser<true>&>(*head_);
        if (parser.is_done()) return Rest::None;
        if (body_ ? body_->is_done() : false) return Rest::None;
        auto length = parser.content_length_remaining();
        if (!parser.chunked() && (!length || *length == 0)) return Rest::None;
        if (length && *length > limits::kDrainBytes) return Rest::Close;
        return Rest::Drain;
    }

    void write_response() {
        if (abort_) return shutdown();
        rest_ = body_rest();
        keep_alive_ = request_keep_alive_ && !response_.close && rest_ != Rest::Close;

        int status = response_.status;
        bool send_body = !response_.head_only && !bodyless_status(status);
        std::uint64_t length = response_.body_size();

        head_text_.clear();
        head_text_ += "HTTP/1.1 ";
        head_text_ += std::to_string(status);
        head_text_ += ' ';
        head_text_ += reason_phrase(status);
        head_text_ += "\r\n";
        for (const auto& [name, value] : response_.headers.fields()) {
            if (iequals(name, "Content-Length") || iequals(name, "Connection")) continue;
            head_text_ += name;
            head_text_ += ": ";
            head_text_ += value;
            head_text_ += "\r\n";
        }
        if (!bodyless_status(status)) {
            head_text_ += "Content-Length: ";
            head_text_ += std::to_string(length);
            head_text_ += "\r\n";
        }
        head_text_ += "Date: ";
        head_text_ += date_now();
        head_text_ += "\r\n";
        if (!keep_alive_)
            head_text_ += "Connection: close\r\n";
        else if (request_.version < 11)
            head_text_ += "Connection: keep-alive\r\n";
        head_text_ += "\r\n";

        expire_after(server_.timeouts.write);
        if (!send_body || length == 0) {
            return asio::async_write(socket_, asio::buffer(head_text_),
                                     beast::bind_front_handler(&Connection::on_write, shared_from_this()));
        }
        if (const auto& file = response_.file) {
            if (file->content) {
                std::array<asio::const_buffer, 2> buffers{
                    asio::buffer(head_text_),
                    asio::buffer(file->content->data() + file->offset, static_cast<std::size_t>(file->length))};
                return asio::async_write(socket_, buffers,
                                         beast::bind_front_handler(&Connection::on_write, shared_from_this()));
            }
            file_fd_ = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
            if (file_fd_ < 0) return shutdown();
            file_pos_ = file->offset;
            file_end_ = file->offset + file->length;
            chunk_.resize(limits::kFileChunk);
            return write_file_chunk(true);
        }
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head_text_), asio::buffer(response_.body)};
        asio::async_write(socket_, buffers, beast::bind_front_handler(&Connection::on_write, shared_from_this()));
    }

    // Streams a large file region in pieces; the first piece goes out with the head.
    void write_file_chunk(bool with_head) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_.size(), file_end_ - file_pos_));
        ssize_t n;
        do {
            n = ::pread(file_fd_, chunk_.data(), want, static_cast<off_t>(file_pos_));
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return shutdown();  // the file shrank or failed: the length sent can't be kept
        file_pos_ += static_cast<std::uint64_t>(n);
        std::array<asio::const_buffer, 2> buffers{with_head ? asio::buffer(head_text_) : asio::const_buffer{},
                                                  asio::buffer(chunk_.data(), static_cast<std::size_t>(n))};
        expire_after(server_.timeouts.write);
        asio::async_write(socket_, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec) return self->fail(ec);
            if (self->file_pos_ < self->file_end_) return self->write_file_chunk(false);
            ::close(self->file_fd_);
            self->file_fd_ = -1;
            self->on_write({}, 0);
        });
    }

    void on_write(error_code ec, std::size_t) {
        if (ec) return fail(ec);
        if (!keep_alive_) return shutdown();
        if (rest_ == Rest::Drain) return drain();
        read_head();
    }

    void ensure_body_parser() {
        if (!body_) {
            body_.emplace(std::move(*head_));
            body_->body_limit(std::numeric_limits<std::uint64_t>::max());
        }
    }

    void drain() {
        ensure_body_parser();
        if (body_->is_done()) return read_head();
        if (drained_ > limits::kDrainBytes) return shutdown();
        auto& b = body_->get().body();
        b.data = discard_;
        b.size = sizeof discard_;
        b.more = true;
        expire_after(server_.timeouts.body_stall);
        bhttp::async_read_some(socket_, buffer_, *body_, [self = shared_from_this()](error_code ec, std::size_t) {
            self->drained_ += sizeof self->discard_ - self->body_->get().body().size;
            if (ec == bhttp::error::need_buffer) ec = {};
            if (ec) return self->fail(ec);
            self->drain();
        });
    }

    void refuse(int status, std::string_view text) {
        response_ = Response{};
        plain_error(response_, status, text);
        response_.close = true;
        rest_ = Rest::None;
        keep_alive_ = false;
        head_text_ = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
        for (const auto& [name, value] : response_.headers.fields()) head_text_ += name + ": " + value + "\r\n";
        head_text_ += "Content-Length: " + std::to_string(response_.body.size()) + "\r\nConnection: close\r\n\r\n";
        head_text_ += response_.body;
        expire_after(server_.timeouts.write);
        asio::async_write(socket_, asio::buffer(head_text_),
                          [self = shared_from_this()](error_code, std::size_t) { self->shutdown(); });
    }

    // Every failure of the I/O path ends here: the connection is closed. A client that
    // goes away, a timeout, or a stop of the server are normal and not logged.
    void fail(error_code) { shutdown(); }

    void shutdown() {
        error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    tcp::socket socket_;
    // When the operation under way must be done; the server's sweeper closes the
    // connection after it. Max while a handler runs: handlers have no time limit.
    std::atomic<std::int64_t> deadline_{kNoDeadline};
    Server::Impl& server_;
    std::optional<std::list<std::weak_ptr<Connection>>::iterator> tracked_;
    std::string remote_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::empty_body>> head_;
    std::optional<bhttp::request_parser<bhttp::buffer_body>> body_;
    ConnectionBody body_source_{*this};
    bool continue_sent_ = false;
    const Handler* handler_ = nullptr;
    Request request_;
    Response response_;
    bool abort_ = false;
    bool keep_alive_ = false;
    bool request_keep_alive_ = false;
    Rest rest_ = Rest::None;
    std::string head_text_;
    int file_fd_ = -1;
    std::uint64_t file_pos_ = 0;
    std::uint64_t file_end_ = 0;
    std::vector<char> chunk_;
    std::uint64_t drained_ = 0;
    char discard_[8192];
};

ReadResult ConnectionBody::read(char* buf, std::size_t size) {
    Connection& c = conn_;
    if (size == 0) return {};
    auto on_strand = [&c](auto&& operation) -> error_code {
        auto done = std::make_shared<std::promise<error_code>>();
        auto result = done->get_future();
        asio::post(c.socket_.get_executor(), [&c, done, op = std::forward<decltype(operation)>(operation)]() mutable {
            op([done](error_code ec) { done->set_value(ec); });
        });
        try {
            return result.get();
        } catch (const std::future_error&) {
            return asio::error::operation_aborted;  // the server stopped
        }
    };

    if (!c.body_) {
        if (c.head_->is_done()) return {};
        // A client that asked to wait gets its go-ahead when the body is first wanted.
        if (!c.continue_sent_ && c.request_.version >= 11 &&
            iequals(c.request_.header("Expect"), "100-continue")) {
            c.continue_sent_ = true;
            static const std::string go_ahead = "HTTP/1.1 100 Continue\r\n\r\n";
            error_code ec = on_strand([&c](auto complete) {
                c.expire_after(c.server_.timeouts.write);
                asio::async_write(c.socket_, asio::buffer(go_ahead),
                                  [complete](error_code e, std::size_t) mutable { complete(e); });
            });
            c.expire_never();
            if (ec) return {0, ec.message()};
        }
        c.ensure_body_parser();
    }
    for (;;) {
        if (c.body_->is_done()) return {};
        error_code ec = on_strand([&c, buf, size](auto complete) {
            auto& b = c.body_->get().body();
            b.data = buf;
            b.size = size;
            b.more = true;
            c.expire_after(c.server_.timeouts.body_stall);
            bhttp::async_read_some(c.socket_, c.buffer_, *c.body_,
                                   [complete](error_code e, std::size_t) mutable { complete(e); });
        });
        c.expire_never();
        std::size_t got = size - c.body_->get().body().size;
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec) {
            c.body_->get().body().data = nullptr;
            return {0, ec == bhttp::error::partial_message ? "unexpected EOF" : ec.message()};
        }
        if (got > 0) return {got, {}};
    }
}

void Server::Impl::do_accept() {
    acceptor.async_accept(asio::make_strand(ioc),
                          [this](error_code ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
}

void Server::Impl::on_accept(error_code ec, tcp::socket socket) {
    if (stopping) return;
    if (ec) {
        // Running out of descriptors or memory is passing: wait a moment and go on.
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory || ec == asio::error::connection_aborted || ec.value() == ENFILE ||
            ec.value() == EPROTO) {
            auto timer = std::make_shared<asio::steady_timer>(ioc, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](error_code) { do_accept(); });
            return;
        }
        error = ec.message();
        close_all();
        return;
    }
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(std::move(socket), *this)->start();
    do_accept();
}

std::list<std::weak_ptr<Connection>>::iterator Server::Impl::track(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(connections_mutex);
    return connections.insert(connections.end(), c);
}

void Server::Impl::untrack(std::list<std::weak_ptr<Connection>>::iterator it) {
    std::lock_guard lock(connections_mutex);
    connections.erase(it);
}

void Server::Impl::sweep() {
    sweeper.expires_after(std::chrono::seconds(1));
    sweeper.async_wait([this](error_code ec) {
        if (ec || stopping) return;
        std::int64_t now = Connection::ticks_now();
        std::vector<std::shared_ptr<Connection>> overdue;
        {
            std::lock_guard lock(connections_mutex);
            for (auto& weak : connections)
                if (auto c = weak.lock(); c && c->expired(now)) overdue.push_back(std::move(c));
        }
        for (auto& c : overdue) c->close();
        overdue.clear();
        sweep();
    });
}

void Server::Impl::close_all() {
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    sweeper.cancel();
    // Collected first: dropping the last reference untracks, which takes the lock.
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(connections_mutex);
        for (auto& weak : connections)
            if (auto c = weak.lock()) open.push_back(std::move(c));
    }
    for (auto& c : open) c->close();
}

Server::Server(const Router& router, limits::Timeouts timeouts)
    : impl_(std::make_unique<Impl>(router, timeouts)) {}

Server::~Server() {
    stop();
    impl_->workers.join();
}

std::string Server::listen(std::string_view address) {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return "listen: missing port in address " + std::string(address);
    std::string host(address.substr(0, colon));
    std::string port(address.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    error_code ec;
    tcp::resolver resolver(impl_->ioc);
    auto results = resolver.resolve(host.empty() ? "::" : host, port,
                                    tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec && host.empty()) results = resolver.resolve("0.0.0.0", port, tcp::resolver::passive, ec);
    if (ec) return "listen tcp " + std::string(address) + ": " + ec.message();

    std::string last_error;
    for (const auto& entry : results) {
        tcp::endpoint ep = entry.endpoint();
        tcp::acceptor& a = impl_->acceptor;
        a.open(ep.protocol(), ec);
        if (ec) { last_error = ec.message(); continue; }
        if (ep.address().is_v6() && host.empty()) a.set_option(asio::ip::v6_only(false), ec);
        a.set_option(asio::socket_base::reuse_address(true), ec);
        a.bind(ep, ec);
        if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) return {};
        last_error = ec.message();
        error_code ignored;
        a.close(ignored);
    }
    return "listen tcp " + std::string(address) + ": " + last_error;
}

unsigned short Server::port() const {
    error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

std::string Server::run() {
    impl_->do_accept();
    impl_->sweep();
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < n; ++i) threads.emplace_back([this] { impl_->ioc.run(); });
    impl_->ioc.run();
    for (auto& t : threads) t.join();
    return impl_->error;
}

void Server::stop() {
    asio::post(impl_->ioc, [impl = impl_.get()] { impl->close_all(); });
}

}  // namespace http
