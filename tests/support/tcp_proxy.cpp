// The relay: one poll loop over the listener and every pair of sockets.
#include "tcp_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace testing_support {
namespace {

// Returns a connected loopback socket that the caller must close, or -1 when the connection fails.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back small relayed writes until earlier ones are
    // acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Only the relay thread touches pairs, so they need no lock.
struct Pair {
    int client = -1;
    int server = -1;               // -1 for a connection held silent
    std::size_t server_bytes = 0;  // sent to the client since the cut was armed
    // The value of cut_epoch_ that server_bytes was counted under; a different one restarts the
    // count.
    std::uint64_t epoch = 0;
};

// Resetting both to -1 prevents a second close and marks the pair for removal at the end of the
// round.
void close_pair(Pair& p) {
    if (p.client >= 0) ::close(p.client);
    if (p.server >= 0) ::close(p.server);
    p.client = p.server = -1;
}

}  // namespace

TcpProxy::TcpProxy(int target_port) : target_port_(target_port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the kernel picks a free one, which getsockname reads back below.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0) {
        throw std::runtime_error("the relay cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe(wake_) != 0) throw std::runtime_error("the relay cannot make its wake-up pipe");
    // Started last, because relay() uses the listener and the pipe at once.
    thread_ = std::thread([this] { relay(); });
}

TcpProxy::~TcpProxy() {
    // The flag goes before the byte, so the woken loop sees it; the join comes before the closes,
    // so no descriptor goes while still polled.
    stop_ = true;
    (void)::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TcpProxy::cut_after_server_bytes(std::size_t bytes) {
    cut_after_ = bytes;
    // A new epoch restarts every pair's count, even when the same limit is set again.
    ++cut_epoch_;
    (void)::write(wake_[1], "x", 1);
}

void TcpProxy::cut_all() {
    // Set before the byte is written: the relay looks at this flag only after reading a wake-up
    // byte.
    cut_now_ = true;
    (void)::write(wake_[1], "x", 1);
    // The relay has closed them once it has read its wake-up byte; wait for that.
    while (cut_now_) std::this_thread::yield();
}

// Read only when a connection is accepted, so existing pairs keep their server and no wake-up is
// needed.
void TcpProxy::set_silent(bool silent) { silent_ = silent; }

void TcpProxy::set_frozen(bool frozen) {
    // The byte ends a poll begun under the old setting; without it a thaw could wait out the
    // poll's timeout.
    frozen_ = frozen;
    (void)::write(wake_[1], "x", 1);
}

std::string TcpProxy::client_bytes() const {
    std::lock_guard lock(mutex_);
    return client_bytes_;
}

void TcpProxy::clear_client_bytes() {
    std::lock_guard lock(mutex_);
    client_bytes_.clear();
}

void TcpProxy::relay() {
    std::vector<Pair> pairs;
    char buffer[16 * 1024];
    while (!stop_) {
        // Rebuilt each round: slots 0 and 1 are fixed, and pair i has slots 2 + 2i and 3 + 2i.
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const bool frozen = frozen_;
        for (const Pair& p : pairs) {
            // -1 is passed over by poll: a frozen relay reads nothing, so bytes wait.
            fds.push_back({frozen ? -1 : p.client, POLLIN, 0});
            fds.push_back({frozen ? -1 : p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0) continue;
        const std::size_t polled = pairs.size();  // a pair accepted below is polled next time
        if (fds[1].revents & POLLIN) {
            (void)::read(wake_[0], buffer, sizeof buffer);
            if (cut_now_) {
                for (Pair& p : pairs) close_pair(p);
                pairs.clear();
                // Cleared only after the closes, since cut_all() returns on it. The round ends
                // here because the remaining events belong to pairs that are gone.
                cut_now_ = false;
                continue;
            }
        }
        if (fds[0].revents & POLLIN) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                // A silent pair has no server: what its client sends is recorded and goes no
                // further.
                int server = silent_ ? -1 : connect_to(target_port_);
                if (!silent_ && server < 0) {
                    ::close(client);
                } else {
                    pairs.push_back({client, server, 0, cut_epoch_});
                }
            }
        }
        const std::size_t limit = cut_after_;
        for (std::size_t i = 0; i < polled; ++i) {
            Pair& p = pairs[i];
            const short client_events = fds[2 + 2 * i].revents, server_events = fds[3 + 2 * i].revents;
            if (p.epoch != cut_epoch_) {
                p.epoch = cut_epoch_;
                p.server_bytes = 0;
            }
            bool closed = false;
            if (client_events & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::read(p.client, buffer, sizeof buffer);
                if (n <= 0) {
                    closed = true;
                } else {
                    {
                        std::lock_guard lock(mutex_);
                        client_bytes_.append(buffer, static_cast<std::size_t>(n));
                    }
                    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
                    // SIGPIPE that would end the test program.
                    if (p.server >= 0 && ::send(p.server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                        closed = true;
                }
            }
            if (!closed && p.server >= 0 && (server_events & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = ::read(p.server, buffer, sizeof buffer);
                if (n <= 0) {
                    closed = true;
                } else {
                    std::size_t send = static_cast<std::size_t>(n);
                    bool cut = false;
                    // With a limit of 16384, 10000 bytes already sent and 8000 just read, 6384 go
                    // out and the pair is closed.
                    if (limit > 0 && p.server_bytes + send >= limit) {
                        // The comparison keeps the unsigned subtraction from wrapping when the
                        // count is already past the limit.
                        send = limit > p.server_bytes ? limit - p.server_bytes : 0;
                        cut = true;
                    }
                    p.server_bytes += send;
                    if (send > 0 && ::send(p.client, buffer, send, MSG_NOSIGNAL) != static_cast<ssize_t>(send))
                        closed = true;
                    closed = closed || cut;
                }
            }
            if (closed) close_pair(p);
        }
        // Erased only after the loop, because positions in pairs must match those in fds.
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs) close_pair(p);
}

}  // namespace testing_support
