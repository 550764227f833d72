// A TCP relay on a free loopback port to a server's port, to put faults on the wire:
//
//   testing_support::TcpProxy proxy(engine.port());
//   config.port = proxy.port();                 // clients connect through the relay
//   proxy.cut_after_server_bytes(16 * 1024);    // answers break off after 16 KiB from now on
//   proxy.cut_all();                            // every relayed connection ends now
//   proxy.set_silent(true);                     // new connections are taken and never answered
//   proxy.set_frozen(true);                     // nothing moves either way, as with a stopped
//                                               // server (SIGSTOP); false: it all moves again
//   std::string sent = proxy.client_bytes();    // what clients sent since the relay started
//
// One thread relays every connection; the destructor ends them all.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class TcpProxy {
public:
    explicit TcpProxy(int target_port);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return port_; }

    // Connections break off (both sides closed) once the server has sent this many bytes
    // more through them than when this was called; 0 stops cutting.
    void cut_after_server_bytes(std::size_t bytes);
    void cut_all();
    void set_silent(bool silent);
    // While frozen, connections stay open and new ones are taken, but no byte is relayed
    // in either direction: what was sent waits, and flows once thawed.
    void set_frozen(bool frozen);
    std::string client_bytes() const;
    void clear_client_bytes();

private:
    void relay();

    int target_port_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> frozen_{false};
    std::atomic<bool> cut_now_{false};
    std::atomic<std::size_t> cut_after_{0};
    std::atomic<std::uint64_t> cut_epoch_{0};
    mutable std::mutex mutex_;
    std::string client_bytes_;
    std::thread thread_;
};

}  // namespace testing_support
