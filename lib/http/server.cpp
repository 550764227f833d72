#include <utility>  // before Boost: asio's awaitable.hpp needs std::exchange under GCC 12 + C++20

#include "http/server.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/compression.hpp"
#include "http/http_date.hpp"
#include "http/limits.hpp"
#include "http/metrics.hpp"
#include "http/reply.hpp"
#include "http/request_parser.hpp"
#include "http/url.hpp"
#include "log/log.hpp"
#include "threads/cores.hpp"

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

void append_number(std::string& out, std::uint64_t n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// Appends fields prepared in wire form, leaving out those the handler set itself.
void append_prepared_fields(std::string& out, std::string_view prepared, const Headers& own) {
    if (own.empty()) {
        out += prepared;
        return;
    }
    while (!prepared.empty()) {
        std::size_t end = prepared.find("\r\n");
        end = end == std::string_view::npos ? prepared.size() : end + 2;
        std::string_view line = prepared.substr(0, end);
        if (!own.has(line.substr(0, line.find(':')))) out += line;
        prepared.remove_prefix(end);
    }
}

// The answer to "Expect: 100-continue" when the body is wanted.
constexpr std::string_view kGoAhead = "HTTP/1.1 100 Continue\r\n\r\n";

// Dropped request bodies land here, one buffer per I/O thread; their bytes are never
// looked at.
constexpr std::size_t kDiscardBytes = 8192;
char* discard_buffer() {
    thread_local std::array<char, kDiscardBytes> buffer;
    return buffer.data();
}

std::chrono::nanoseconds thread_cpu_time() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Every io_context is run by exactly one thread: a connection lives on one of them, so
// its handlers never run concurrently and need no strand.
std::vector<std::unique_ptr<asio::io_context>> make_contexts() {
    unsigned n = threads::usable_cores();
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (unsigned i = 0; i < n; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
}

}  // namespace

using Socket = tcp::socket::rebind_executor<asio::io_context::executor_type>::other;

class Connection;

struct Server::Impl {
    Impl(const Router& r, limits::Timeouts t, BodylessRequests bodyless)
        : router(r),
          timeouts(t),
          bodyless_workers(bodyless == BodylessRequests::CpuBound
                               ? std::make_unique<asio::thread_pool>(threads::usable_cores())
                               : nullptr) {
        for (auto& c : contexts) guards.push_back(asio::make_work_guard(*c));
    }

    const Router& router;
    const limits::Timeouts timeouts;
    // Declared first so it is destroyed last: worker jobs hold work on the io_contexts.
    asio::thread_pool workers{limits::kWorkerThreads};
    // Slow requests without a body when their handlers are CPU-bound; null otherwise.
    std::unique_ptr<asio::thread_pool> bodyless_workers;
    // Paths whose handlers ran long on an I/O thread (BodylessRequests::CpuBound), with
    // how many times in a row. A page's first view is often long (templates parsed,
    // database connections opened), so it takes limits::kSlowRuns in a row to send a
    // path to the workers for good.
    std::shared_mutex slow_mutex;
    std::map<std::string, int, std::less<>> slow_runs;

    bool runs_inline(std::string_view path) {
        std::shared_lock lock(slow_mutex);
        if (slow_runs.size() >= limits::kSlowPaths) return false;
        auto it = slow_runs.find(path);
        return it == slow_runs.end() || it->second < limits::kSlowRuns;
    }
    void ran_inline(const std::string& path, bool slow) {
        if (!slow) {
            {
                std::shared_lock lock(slow_mutex);
                if (!slow_runs.contains(path)) return;
            }
            std::unique_lock lock(slow_mutex);
            if (auto it = slow_runs.find(path); it != slow_runs.end() && it->second < limits::kSlowRuns)
                slow_runs.erase(it);
            return;
        }
        std::unique_lock lock(slow_mutex);
        if (slow_runs.size() < limits::kSlowPaths || slow_runs.contains(path)) ++slow_runs[path];
    }

    // Requests per client address whose handlers read a large body on a worker.
    std::mutex readers_mutex;
    std::map<std::string, int, std::less<>> body_readers;

    bool take_reader(const std::string& address) {
        std::lock_guard lock(readers_mutex);
        int& readers = body_readers[address];
        if (readers >= limits::kBodyReadersPerAddress) return false;
        ++readers;
        return true;
    }
    void release_reader(const std::string& address) {
        std::lock_guard lock(readers_mutex);
        if (auto it = body_readers.find(address); it != body_readers.end() && --it->second <= 0) body_readers.erase(it);
    }

    // Before the io_contexts: connections destroyed with them untrack themselves.
    std::mutex connections_mutex;
    std::list<std::weak_ptr<Connection>> connections;
    std::string error;
    std::atomic<bool> stopping{false};
    // A graceful stop: no new connections; connections end after their answer in progress,
    // idle ones at once; everything is closed when the deadline passes.
    std::atomic<bool> draining{false};
    std::int64_t drain_deadline = 0;
    // An accept is out: the stop waits for its completion, which may bring a connection.
    std::atomic<bool> accept_pending{false};
    Metrics* metrics = nullptr;
    // Peers whose X-Forwarded-For names the client (a reverse proxy in front).
    std::vector<asio::ip::address> trusted_proxies;
    // A forwarded request came from a peer not trusted: said once in the log.
    std::atomic<bool> warned_untrusted_forwarding{false};

    // One io_context per thread, connections handed out in turn. Cheaper than one shared
    // io_context with a strand per connection, which took a third more instructions per
    // cached-file request: no strand queue, no hand-over of ready sockets between threads.
    std::vector<std::unique_ptr<asio::io_context>> contexts = make_contexts();
    // Keep every io_context running until stop, even one without connections yet.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::size_t next_context = 0;
    tcp::acceptor acceptor{*contexts.front()};

    // Closes connections whose operation overran its deadline, once a second.
    asio::steady_timer sweeper{*contexts.front()};

    void do_accept();
    void on_accept(error_code ec, Socket socket, std::size_t context);
    void sweep();
    void close_all();
    void drain(std::chrono::milliseconds grace);
    void drained_check();
    std::list<std::weak_ptr<Connection>>::iterator track(const std::shared_ptr<Connection>& c);
    void untrack(std::list<std::weak_ptr<Connection>>::iterator it);
};

// The body of the request a connection is serving, read on a worker thread while the
// connection's I/O thread has nothing else of it to do: each piece is read by an
// operation started on that thread, and the worker waits for it.
class ConnectionBody final : public BodySource {
public:
    explicit ConnectionBody(Connection& c) : conn_(c) {}
    ReadResult read(char* buf, std::size_t size) override;

private:
    Connection& conn_;
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Socket socket, Server::Impl& server, std::size_t shard)
        : socket_(std::move(socket)), server_(server), shard_(shard) {
        error_code ec;
        auto ep = socket_.remote_endpoint(ec);
        if (!ec) {
            peer_ = ep.address();
            peer_address_ = peer_.to_string();
            peer_remote_ = peer_address_ + ":" + std::to_string(ep.port());
        }
        address_ = peer_address_;
        request_.remote = peer_remote_;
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

    // A graceful stop: a kept-alive connection waiting for its next request closes now;
    // one serving a request closes after its answer. A new connection is served its first
    // request: its client has sent it, or is sending it, and would lose it.
    void close_if_idle() {
        asio::post(socket_.get_executor(), [self = shared_from_this()] {
            if (self->answered_ > 0 && !self->serving_ && self->buffer_.size() == 0) self->shutdown();
        });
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
    // The next piece of the body must come within the stall timeout, and soon enough that
    // the body keeps its minimum average pace (after the grace period).
    void expire_for_body() {
        const std::int64_t now = ticks_now();
        if (body_began_ == 0) body_began_ = now;
        const std::int64_t paced = body_began_ + server_.timeouts.body_grace.count() +
                                   static_cast<std::int64_t>(body_bytes_ * 1000 / limits::kBodyMinBytesPerSecond);
        deadline_.store(std::min(now + server_.timeouts.body_stall.count(), paced), std::memory_order_relaxed);
    }

    // The request and response objects are reused for every request of the connection,
    // so their texts and fields keep their storage; the parser is small and new each time.
    void read_head() {
        serving_ = false;
        request_.reset();
        response_.reset();
        parser_.emplace(request_);
        parser_->header_limit(limits::kHeadBytes);
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        if (body_started_ && buffer_.capacity() > limits::kHeadBytes) buffer_.shrink_to_fit();
        body_started_ = false;
        drained_ = 0;
        body_began_ = 0;
        body_bytes_ = 0;
        preread_filled_ = 0;
        preread_pos_ = 0;
        if (!preread_.empty()) std::string().swap(preread_);  // an idle connection holds no body room
        expire_after(server_.timeouts.head);
        bhttp::async_read_header(socket_, buffer_, *parser_,
                                 beast::bind_front_handler(&Connection::on_head, shared_from_this()));
    }

    void on_head(error_code ec, std::size_t) {
        serving_ = true;
        started_ = std::chrono::steady_clock::now();
        route_ = Router::kNoRoute;
        if (ec == bhttp::error::header_limit) return refuse(431, "Request Header Fields Too Large");
        if (ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
            ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
            return refuse(400, "Bad Request");
        if (ec) return fail(ec);
        expire_never();

        // Framing Beast 1.74 accepts but must not: a transfer coding other than chunked
        // (read as "no body"), chunked on HTTP/1.0, and both framings at once.
        if (parser_->has_transfer_encoding) {
            if (request_.version < 11) return refuse(400, "Bad Request");
            if (!parser_->chunked()) return refuse(501, "Not Implemented");
            if (parser_->has_content_length) return refuse(400, "Bad Request");
        }
        if (!parse_target()) return refuse(400, "Bad Request");
        name_client();

        Router::Decision d = server_.router.route(request_);
        route_ = d.label;
        if (d.redirect_status) {
            redirect(request_, response_, d.redirect_status, d.location);
            return write_response();
        }
        if (!d.route) {
            plain_error(response_, 404, "404 page not found");
            return write_response();
        }
        handler_ = d.route;
        if (d.route->run == Run::Inline) {
            run_handler();
            return write_response();
        }
        if (!parser_->is_done() && body_fits_preread()) return preread();
        dispatch();
    }

    bool body_fits_preread() const {
        auto length = parser_->content_length();
        return parser_->chunked() || (length && *length <= limits::kPrereadBytes);
    }

    // Reads a small body on this thread, then hands the request over: a client that sends
    // it slowly holds a connection, never a worker. A chunked body that turns out larger
    // is handed over with what came, and its handler reads the rest.
    void preread() {
        body_started_ = true;
        if (preread_.size() < limits::kPrereadBytes) preread_.resize(limits::kPrereadBytes);
        if (request_.version >= 11 && iequals(request_.header("Expect"), "100-continue")) {
            expire_after(server_.timeouts.write);
            return asio::async_write(socket_, asio::buffer(kGoAhead), [self = shared_from_this()](error_code ec, std::size_t) {
                if (ec) return self->fail(ec);
                self->preread_more();
            });
        }
        preread_more();
    }

    void preread_more() {
        if (parser_->is_done() || preread_filled_ == limits::kPrereadBytes) return dispatch();
        const std::size_t room = limits::kPrereadBytes - preread_filled_;
        parser_->body_data = preread_.data() + preread_filled_;
        parser_->body_room = room;
        expire_for_body();
        bhttp::async_read_some(socket_, buffer_, *parser_, [self = shared_from_this(), room](error_code ec, std::size_t) {
            const std::size_t got = room - self->parser_->body_room;
            self->preread_filled_ += got;
            self->body_bytes_ += got;
            self->parser_->body_data = nullptr;
            if (ec == bhttp::error::need_buffer) ec = {};
            if (ec) return self->fail(ec);
            self->preread_more();
        });
    }

    void dispatch() {
        expire_never();
        const bool body_pending = !parser_->is_done();
        // A request that came with a body writes (database, files): never on this thread.
        const bool cpu_bound = server_.bodyless_workers && !body_pending && !body_started_;
        if (cpu_bound && server_.runs_inline(request_.path)) {
            auto started = thread_cpu_time();
            run_handler();
            server_.ran_inline(request_.path, thread_cpu_time() - started > limits::kSlowInline);
            return write_response();
        }
        // A large body is read on the worker as it comes: no address gets every worker.
        if (body_pending && !server_.take_reader(address_)) {
            return refuse(503, "Too many uploads at once from this address; please wait for them to finish");
        }
        asio::thread_pool& pool = cpu_bound ? *server_.bodyless_workers : server_.workers;
        asio::post(pool, [self = shared_from_this(), body_pending,
                          guard = asio::make_work_guard(socket_.get_executor())]() mutable {
            self->run_handler();
            if (body_pending) self->server_.release_reader(self->address_);
            asio::post(self->socket_.get_executor(), [self] { self->write_response(); });
        });
    }

    // The client's address: the peer's, or, when the peer is a trusted proxy, the last
    // address in X-Forwarded-For that is not one of the trusted proxies.
    void name_client() {
        const auto& trusted = server_.trusted_proxies;
        if (trusted.empty() || std::find(trusted.begin(), trusted.end(), peer_) == trusted.end()) {
            if (request_.headers.has("X-Forwarded-For")) warn_untrusted_forwarding();
            return;
        }
        asio::ip::address client = peer_;
        {
            std::string_view forwarded = request_.header("X-Forwarded-For");
            while (!forwarded.empty()) {
                const std::size_t comma = forwarded.rfind(',');
                std::string_view entry = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
                forwarded = comma == std::string_view::npos ? std::string_view() : forwarded.substr(0, comma);
                while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
                while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
                error_code bad;
                auto named = asio::ip::make_address(std::string(entry), bad);
                if (bad) break;  // not an address: trust nothing further left
                client = named;
                if (std::find(trusted.begin(), trusted.end(), named) == trusted.end()) break;
            }
        }
        address_ = client == peer_ ? peer_address_ : client.to_string();
        request_.remote = client == peer_ ? peer_remote_ : address_ + ":0";
    }

    // A proxy in front that is not trusted makes every visitor it forwards one client: one
    // address for the login throttle, the enquiry and upload limits and the log. Mostly a
    // missing setting, so the log says so, once.
    void warn_untrusted_forwarding() {
        if (server_.warned_untrusted_forwarding.exchange(true)) return;
        logging::out("⚠️ A request forwarded by {} (X-Forwarded-For), which is not a trusted proxy: every visitor it "
                     "forwards counts as that one address. If it is this site's reverse proxy, name it in "
                     "TRUSTED_PROXIES",
                     peer_address_);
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
        request_.raw_path.assign(target.substr(0, q));
        if (q != std::string_view::npos) request_.query.assign(target.substr(q + 1));
        if (request_.raw_path.find('%') == std::string::npos) {
            request_.path.assign(request_.raw_path);
        } else {
            auto decoded = percent_decode(request_.raw_path);
            if (!decoded) return false;
            request_.path = std::move(*decoded);
        }
        return request_.path.find('\0') == std::string::npos;
    }

    void run_handler() {
        request_.body = &body_source_;
        try {
            handler_->endpoint.serve(handler_->method, request_, response_);
        } catch (const std::exception& e) {
            answer_failure(e.what());
        } catch (...) {
            answer_failure("not a standard exception");
        }
        compress_body();
    }

    // Whatever a handler throws is answered here, once: the client is told the server failed
    // (never a dropped connection), the log says what failed.
    void answer_failure(std::string_view what) {
        logging::out("🔥 Failure serving {} {} for {}: {}", request_.method, request_.path, request_.remote, what);
        response_.file.reset();
        response_.head_fields.reset();
        plain_error(response_, 500, reason_phrase(500));
    }

    // A page or other text answer made by a handler goes compressed when the client takes
    // it: gzip at a fast level, cheaper than brotli for what is made on every request.
    void compress_body() {
        if (response_.file || response_.body.size() < limits::kCompressMinBytes) return;
        if (response_.status < 200 || bodyless_status(response_.status)) return;
        if (!compressible(response_.headers.get("Content-Type")) || response_.headers.has("Content-Encoding")) return;
        response_.headers.add("Vary", "Accept-Encoding");
        const Coding coding = choose_coding(request_.header("Accept-Encoding"), false);
        if (coding == Coding::identity) return;
        auto packed = compress(response_.body, coding,
                               coding == Coding::gzip ? limits::kPageGzipLevel : limits::kPageBrotliQuality);
        if (!packed) return;
        response_.body = std::move(*packed);
        response_.headers.set("Content-Encoding", coding_name(coding));
    }

    // The rest of the request body, if the handler left some: small rests are read and
    // dropped after the response so the connection stays usable; large ones close it.
    enum class Rest { None, Drain, Close };
    Rest body_rest() const {
        if (parser_->is_done()) return Rest::None;
        auto length = parser_->content_length_remaining();
        if (!parser_->chunked() && (!length || *length == 0)) return Rest::None;
        if (length && *length > limits::kDrainBytes) return Rest::Close;
        return Rest::Drain;
    }

    void write_response() {
        rest_ = body_rest();
        keep_alive_ = parser_->keep_alive() && !response_.close && rest_ != Rest::Close;

        int status = response_.status;
        // A HEAD answer is the GET answer's head: its length, never its body, whatever the handler wrote.
        bool send_body = request_.method != "HEAD" && !bodyless_status(status);
        std::uint64_t length = response_.body_size();

        head_text_.clear();
        head_text_ += "HTTP/1.1 ";
        append_number(head_text_, static_cast<std::uint64_t>(status));
        head_text_ += ' ';
        head_text_ += reason_phrase(status);
        head_text_ += "\r\n";
        if (response_.head_fields) append_prepared_fields(head_text_, *response_.head_fields, response_.headers);
        for (const auto& [name, value] : response_.headers.fields()) {
            if (iequals(name, "Content-Length") || iequals(name, "Connection")) continue;
            head_text_ += name;
            head_text_ += ": ";
            head_text_ += value;
            head_text_ += "\r\n";
        }
        append_every_answer_fields(head_text_);
        if (!bodyless_status(status)) {
            head_text_ += "Content-Length: ";
            append_number(head_text_, length);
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
            return asio::async_write(socket_, asio::buffer(head_text_), [self = shared_from_this()](error_code ec, std::size_t) {
                if (ec) return self->fail(ec);
                self->send_file();
            });
        }
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head_text_), asio::buffer(response_.body)};
        asio::async_write(socket_, buffers, beast::bind_front_handler(&Connection::on_write, shared_from_this()));
    }

    // Streams a large file region with sendfile(2): the kernel copies from the page cache
    // to the socket, and the process touches none of it. A few pieces per turn, then the
    // other connections of this thread get theirs.
    void send_file() {
        error_code ec;
        socket_.native_non_blocking(true, ec);
        if (ec) return fail(ec);
        for (int piece = 0; piece < 4; ++piece) {
            if (file_pos_ >= file_end_) {
                ::close(file_fd_);
                file_fd_ = -1;
                return on_write({}, 0);
            }
            off_t offset = static_cast<off_t>(file_pos_);
            std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(limits::kFileChunk, file_end_ - file_pos_));
            ssize_t n = ::sendfile(socket_.native_handle(), file_fd_, &offset, want);
            if (n > 0) {
                file_pos_ += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                expire_after(server_.timeouts.write);
                return socket_.async_wait(Socket::wait_write, [self = shared_from_this()](error_code e) {
                    if (e) return self->fail(e);
                    self->send_file();
                });
            }
            return shutdown();  // the file shrank or failed: the length sent can't be kept
        }
        expire_after(server_.timeouts.write);
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->send_file(); });
    }

    void on_write(error_code ec, std::size_t) {
        if (ec) return fail(ec);
        record();
        if (server_.draining) keep_alive_ = false;
        if (!keep_alive_) return rest_ == Rest::Close ? linger() : shutdown();
        if (rest_ == Rest::Drain) return drain();
        read_head();
    }

    void record() {
        ++answered_;
        if (server_.metrics) {
            server_.metrics->record(shard_, route_, response_.status, std::chrono::steady_clock::now() - started_);
        }
        serving_ = false;
    }

    void drain() {
        if (parser_->is_done()) return read_head();
        if (drained_ > limits::kDrainBytes) return shutdown();
        parser_->body_data = discard_buffer();
        parser_->body_room = kDiscardBytes;
        expire_for_body();
        bhttp::async_read_some(socket_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
            self->drained_ += kDiscardBytes - self->parser_->body_room;
            self->parser_->body_data = nullptr;
            if (ec == bhttp::error::need_buffer) ec = {};
            if (ec) return self->fail(ec);
            self->drain();
        });
    }

    // The answer went out before the client had sent all of its body (a 413, a 401 to an
    // upload): closing at once would reset the connection, and a reset can throw the
    // answer away before the client reads it. So the sending side is closed first and
    // the rest of the body read and dropped, for a while, before the socket is closed.
    void linger() {
        error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return shutdown();
        lingered_ = 0;
        linger_until_ = ticks_now() + std::chrono::duration_cast<std::chrono::milliseconds>(limits::kLingerTime).count();
        linger_more();
    }
    void linger_more() {
        if (lingered_ > limits::kLingerBytes || ticks_now() > linger_until_) return shutdown();
        expire_after(limits::kLingerTimeout);
        socket_.async_read_some(asio::buffer(discard_buffer(), kDiscardBytes),
                                [self = shared_from_this()](error_code ec, std::size_t n) {
                                    if (ec) return self->shutdown();  // the client has closed too
                                    self->lingered_ += n;
                                    self->linger_more();
                                });
    }

    // The fields the route table gives every answer, after the handler's own.
    void append_every_answer_fields(std::string& out) const {
        append_prepared_fields(out, server_.router.replaceable_fields(), response_.headers);
        out += server_.router.added_fields();
    }

    void refuse(int status, std::string_view text) {
        response_.reset();
        plain_error(response_, status, text);
        response_.close = true;
        rest_ = Rest::None;
        keep_alive_ = false;
        head_text_ = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
        for (const auto& [name, value] : response_.headers.fields()) head_text_ += name + ": " + value + "\r\n";
        append_every_answer_fields(head_text_);
        head_text_ += "Content-Length: " + std::to_string(response_.body.size()) + "\r\nConnection: close\r\n\r\n";
        head_text_ += response_.body;
        expire_after(server_.timeouts.write);
        asio::async_write(socket_, asio::buffer(head_text_), [self = shared_from_this()](error_code, std::size_t) {
            self->record();
            self->shutdown();
        });
    }

    // Every failure of the I/O path ends here: the connection is closed. A client that
    // goes away, a timeout, or a stop of the server are normal and not logged.
    void fail(error_code) { shutdown(); }

    void shutdown() {
        std::lock_guard lock(socket_mutex_);
        if (reading_on_worker_) {
            ::shutdown(socket_.native_handle(), SHUT_RDWR);  // ends the read; closed after the handler
            return;
        }
        error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        closed_ = true;
    }

    Socket socket_;
    // A handler's thread reads the body straight from the socket, without a round trip to
    // the I/O thread (two thread switches) for each piece. Meanwhile the I/O thread must
    // not close the socket under it: shutdown() then only shuts the socket down, which
    // ends the read at once.
    std::mutex socket_mutex_;
    bool reading_on_worker_ = false;
    bool closed_ = false;
    // When the operation under way must be done; the server's sweeper closes the
    // connection after it. Max while a handler runs: handlers have no time limit.
    std::atomic<std::int64_t> deadline_{kNoDeadline};
    Server::Impl& server_;
    std::optional<std::list<std::weak_ptr<Connection>>::iterator> tracked_;
    beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    ConnectionBody body_source_{*this};
    bool body_started_ = false;  // a handler has asked for the body (and got its 100 Continue)
    const Router::Route* handler_ = nullptr;
    Request request_;
    Response response_;
    bool keep_alive_ = false;
    Rest rest_ = Rest::None;
    std::string head_text_;
    int file_fd_ = -1;
    std::uint64_t file_pos_ = 0;
    std::uint64_t file_end_ = 0;
    std::uint64_t drained_ = 0;
    std::uint64_t lingered_ = 0;
    std::int64_t linger_until_ = 0;
    // The peer of the socket, and the client's address without the port (the peer's, or
    // the one a trusted proxy names), for logs and the limit of body readers per address.
    asio::ip::address peer_;
    std::string peer_address_;
    std::string peer_remote_;  // "address:port"
    std::string address_;
    // For the metrics: this connection's I/O thread, the request's route and start.
    std::size_t shard_ = 0;
    std::size_t route_ = Router::kNoRoute;
    std::chrono::steady_clock::time_point started_;
    // Between a request's head and its answer's end.
    bool serving_ = false;
    std::uint64_t answered_ = 0;
    // When the request's body began to come, and how much of it has come.
    std::int64_t body_began_ = 0;
    std::uint64_t body_bytes_ = 0;
    // A small body read before the handler runs (kPrereadBytes of room, kept between
    // requests), and how much of it the handler has taken.
    std::string preread_;
    std::size_t preread_filled_ = 0;
    std::size_t preread_pos_ = 0;
};

ReadResult ConnectionBody::read(char* buf, std::size_t size) {
    Connection& c = conn_;
    if (size == 0) return {};
    // Runs one operation on the connection's own thread and waits for its end.
    auto on_io_thread = [&c](auto&& operation) -> error_code {
        auto done = std::make_shared<std::promise<error_code>>();
        auto result = done->get_future();
        asio::post(c.socket_.get_executor(), [done, op = std::forward<decltype(operation)>(operation)]() mutable {
            op([done](error_code ec) { done->set_value(ec); });
        });
        try {
            return result.get();
        } catch (const std::future_error&) {
            return asio::error::operation_aborted;  // the server stopped
        }
    };

    if (c.preread_pos_ < c.preread_filled_) {
        const std::size_t n = std::min(size, c.preread_filled_ - c.preread_pos_);
        std::memcpy(buf, c.preread_.data() + c.preread_pos_, n);
        c.preread_pos_ += n;
        return {n, {}};
    }
    if (c.parser_->is_done()) return {};
    if (!c.body_started_) {
        c.body_started_ = true;
        // A client that asked to wait gets its go-ahead when the body is first wanted.
        if (c.request_.version >= 11 && iequals(c.request_.header("Expect"), "100-continue")) {
            error_code ec = on_io_thread([&c](auto complete) {
                c.expire_after(c.server_.timeouts.write);
                asio::async_write(c.socket_, asio::buffer(kGoAhead),
                                  [complete](error_code e, std::size_t) mutable { complete(e); });
            });
            c.expire_never();
            if (ec) return {0, ec.message()};
        }
    }
    for (;;) {
        if (c.parser_->is_done()) return {};
        {
            std::lock_guard lock(c.socket_mutex_);
            if (c.closed_) return {0, "the connection was closed"};
            c.reading_on_worker_ = true;
        }
        if (c.buffer_.capacity() < limits::kBodyReadBytes) c.buffer_.reserve(limits::kBodyReadBytes);
        c.parser_->body_data = buf;
        c.parser_->body_room = size;
        // A client that stalls or falls behind the minimum pace is shut out by the sweeper.
        c.expire_for_body();
        error_code ec;
        bhttp::read_some(c.socket_, c.buffer_, *c.parser_, ec);
        c.expire_never();
        c.parser_->body_data = nullptr;
        {
            std::lock_guard lock(c.socket_mutex_);
            c.reading_on_worker_ = false;
        }
        std::size_t got = size - c.parser_->body_room;
        c.body_bytes_ += got;
        if (ec == bhttp::error::need_buffer) ec = {};
        if (ec) return {0, ec == bhttp::error::partial_message ? "unexpected EOF" : ec.message()};
        if (got > 0) return {got, {}};
    }
}

void Server::Impl::do_accept() {
    const std::size_t index = next_context++ % contexts.size();
    accept_pending = true;
    acceptor.async_accept(*contexts[index],
                          [this, index](error_code ec, Socket socket) { on_accept(ec, std::move(socket), index); });
}

void Server::Impl::on_accept(error_code ec, Socket socket, std::size_t context) {
    accept_pending = false;
    if (stopping) return;
    if (draining) {
        // Accepted just before the listener closed: its client waits for an answer.
        if (!ec) std::make_shared<Connection>(std::move(socket), *this, context)->start();
        asio::post(*contexts.front(), [this] { drained_check(); });
        return;
    }
    if (ec) {
        // Running out of descriptors or memory is passing: wait a moment and go on.
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory || ec == asio::error::connection_aborted || ec.value() == ENFILE ||
            ec.value() == EPROTO) {
            auto timer = std::make_shared<asio::steady_timer>(*contexts.front(), std::chrono::milliseconds(50));
            timer->async_wait([this, timer](error_code) { do_accept(); });
            return;
        }
        error = ec.message();
        close_all();
        return;
    }
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Connection>(std::move(socket), *this, context)->start();
    do_accept();
}

std::list<std::weak_ptr<Connection>>::iterator Server::Impl::track(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(connections_mutex);
    return connections.insert(connections.end(), c);
}

void Server::Impl::untrack(std::list<std::weak_ptr<Connection>>::iterator it) {
    bool last = false;
    {
        std::lock_guard lock(connections_mutex);
        connections.erase(it);
        last = connections.empty();
    }
    if (last && draining && !stopping) asio::post(*contexts.front(), [this] { drained_check(); });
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
        if (draining && now >= drain_deadline) return close_all();
        if (draining) drained_check();
        sweep();
    });
}

void Server::Impl::drain(std::chrono::milliseconds grace) {
    if (stopping || draining) return;
    drain_deadline = Connection::ticks_now() + grace.count();
    draining = true;
    // The listening socket is closed here, but one inherited from a service manager stays
    // open there: connections that arrive meanwhile wait for the next process.
    error_code ignored;
    acceptor.close(ignored);
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(connections_mutex);
        for (auto& weak : connections)
            if (auto c = weak.lock()) open.push_back(std::move(c));
    }
    for (auto& c : open) c->close_if_idle();
    drained_check();
}

void Server::Impl::drained_check() {
    if (stopping || accept_pending) return;
    bool empty = false;
    {
        std::lock_guard lock(connections_mutex);
        empty = connections.empty();
    }
    if (empty) close_all();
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
    // Each io_context's run() returns once its connections have wound down.
    for (auto& g : guards) g.reset();
}

Server::Server(const Router& router, limits::Timeouts timeouts, BodylessRequests bodyless)
    : impl_(std::make_unique<Impl>(router, timeouts, bodyless)) {
    // Large files go out with sendfile(2), which has no MSG_NOSIGNAL: a client that left
    // must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
}

Server::~Server() {
    stop();
    impl_->workers.join();
    if (impl_->bodyless_workers) impl_->bodyless_workers->join();
}

std::string Server::listen(std::string_view address) {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return "listen: missing port in address " + std::string(address);
    std::string host(address.substr(0, colon));
    std::string port(address.substr(colon + 1));
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    error_code ec;
    tcp::resolver resolver(*impl_->contexts.front());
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

unsigned Server::handler_threads() const {
    unsigned n = limits::kWorkerThreads;
    if (impl_->bodyless_workers) n += static_cast<unsigned>(impl_->contexts.size()) + threads::usable_cores();
    return n;
}

unsigned short Server::port() const {
    error_code ec;
    return impl_->acceptor.local_endpoint(ec).port();
}

bool Server::loopback_only() const {
    error_code ec;
    const auto endpoint = impl_->acceptor.local_endpoint(ec);
    return !ec && endpoint.address().is_loopback();
}

std::string Server::run() {
    impl_->do_accept();
    impl_->sweep();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->contexts.size(); ++i)
        threads.emplace_back([context = impl_->contexts[i].get()] { context->run(); });
    impl_->contexts.front()->run();
    for (auto& t : threads) t.join();
    return impl_->error;
}

void Server::stop() {
    asio::post(*impl_->contexts.front(), [impl = impl_.get()] { impl->close_all(); });
}

void Server::stop_gracefully(std::chrono::milliseconds grace) {
    asio::post(*impl_->contexts.front(), [impl = impl_.get(), grace] { impl->drain(grace); });
}

std::string Server::adopt(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return "the inherited socket " + std::to_string(fd) + " is no socket";
    }
    const tcp protocol = address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4();
    error_code ec;
    impl_->acceptor.assign(protocol, fd, ec);
    if (ec) return "the inherited socket " + std::to_string(fd) + ": " + ec.message();
    return {};
}

void Server::observe(Metrics& metrics) {
    metrics.configure(impl_->router.labels(), impl_->contexts.size());
    impl_->metrics = &metrics;
}

std::string Server::trust_proxies(const std::vector<std::string>& addresses) {
    impl_->trusted_proxies.clear();
    for (const std::string& text : addresses) {
        error_code ec;
        auto address = asio::ip::make_address(text, ec);
        if (ec) return "not an address: " + text;
        impl_->trusted_proxies.push_back(address);
    }
    return {};
}

}  // namespace http
